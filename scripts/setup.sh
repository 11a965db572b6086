#!/usr/bin/env bash
# Prepares a Debian 12 machine (as root) for building and testing, then builds
# the third-party libraries and DLLs for each architecture named (default: those the machine
# runs). Safe to run again: what is already there is only checked.
#
#   setup.sh [x64] [x86]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/arch.sh"
arches=("$@")
[ ${#arches[@]} -gt 0 ] || read -ra arches <<<"$(runnable_arches)"

packages=(
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools
  wine wine64 libasound2 xvfb xauth
  cmake ninja-build nasm yasm pkg-config autoconf automake libtool make
  python3 dpkg-dev ffmpeg googletest libz-mingw-w64-dev ccache
  g++ clang libclang-rt-14-dev zlib1g-dev liblzma-dev libcairo2-dev libjpeg-dev
  fonts-liberation fonts-wine pulseaudio-utils libasound2-plugins
  fp-utils
)
# The windows ask for Arial and Times New Roman: Liberation Sans and Serif
# measure the same (the Wine prefix maps the names onto them, scripts/wine-run).
# Wine's own fonts draw its system text and the caption buttons' symbols.
# A private PulseAudio server, reached through ALSA's pulse plugin, is the
# sound device that plays in real time for the tests that need one and for a
# run where no desktop's sound server answers (scripts/realtime-sound.sh):
# pulseaudio joins the list below where it displaces no sound server.
# fp-utils brings chmcmd, which compiles the help file from app/help/.
# 32-bit Windows programs run through wine32, which only a kernel that runs
# 32-bit x86 code can start; its Direct3D draws through 32-bit OpenGL.
if machine_runs_x86; then
  packages+=(wine32:i386 libasound2:i386 libasound2-plugins:i386 libgl1:i386 libglx-mesa0:i386 libgl1-mesa-dri:i386)
fi

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

ensure_i386() {
  dpkg --print-foreign-architectures | grep -qx i386 && return 0
  echo "setup: adding the i386 architecture"
  as_root dpkg --add-architecture i386
  need_update=1
}

# deb-src for the very archive apt already uses, so 'apt-get source' gets the
# same versions that the binary packages have.
ensure_deb_src() {
  local f=/etc/apt/sources.list.d/debian.sources
  if [ -f "$f" ]; then
    grep -q '^Types:.*deb-src' "$f" && return 0
    echo "setup: adding deb-src to $f"
    as_root sed -i 's/^Types: deb$/Types: deb deb-src/' "$f"
  else
    local src=/etc/apt/sources.list.d/tavelomatic-src.list
    [ -f "$src" ] && return 0
    echo "setup: adding $src"
    grep -h '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' | as_root tee "$src" >/dev/null
  fi
  need_update=1
}

installed() { dpkg-query -W -f='${Status}\n' "$1" 2>/dev/null | grep -q 'install ok installed'; }

missing_packages() {
  local p
  for p in "${packages[@]}"; do
    installed "$p" || echo "$p"
  done
}

# PulseAudio's server, unless it would displace the desktop's own: apt would
# remove packages for it where PipeWire serves the desktop (pipewire-audio and
# pipewire-alsa conflict with it), and beside PipeWire's PulseAudio service,
# whose login units conflict with its own, it would take the desktop's sound
# socket at the next login. There the desktop's server plays a run's sound,
# and the private real-time sink says that it lacks pulseaudio.
add_pulseaudio_unless_it_displaces() {
  local removed
  installed pulseaudio && return 0
  removed=$(apt-get install -s -q --no-install-recommends pulseaudio 2>/dev/null | sed -n 's/^Remv \([^ ]*\).*/\1/p')
  if [ -n "$removed" ]; then
    echo "setup: leaving out pulseaudio: installing it would remove" $removed
  elif installed pipewire-pulse; then
    echo "setup: leaving out pulseaudio: PipeWire's PulseAudio service is this desktop's sound server"
  else
    packages+=(pulseaudio)
  fi
}

need_update=0
if machine_runs_x86; then ensure_i386; fi
ensure_deb_src
missing=$(missing_packages)
if [ -n "$missing" ] || [ "$need_update" = 1 ]; then
  as_root apt-get update -q
fi
add_pulseaudio_unless_it_displaces
missing=$(missing_packages)
if [ -n "$missing" ]; then
  echo "setup: installing" $missing
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends $missing
fi

for arch in "${arches[@]}"; do
  "$here/build-deps.sh" "$arch"
  "$here/build-raster-deps.sh" "$arch"
done
