# Sourced: the sound devices Windows programs get in place of the null one,
# which takes sound as fast as it comes.
# start_realtime_sound starts a private PulseAudio server whose one sink plays
# into nothing at the pace of a real device, and points ALSA's default device
# at it (scripts/alsa-pulse.conf), for the few tests that watch the player
# keep time by its sound. Sets sound_pid and sound_dir; stop_realtime_sound
# ends the server and removes its folder.
# use_desktop_sound, for a user's run, points ALSA's default device at the
# sound server of the user's desktop (PulseAudio, or PipeWire's PulseAudio
# service) where one answers, else at a private real-time sink as above, so
# that movies keep their pace either way; it says in one line which.
sound_pid=
sound_dir=
start_realtime_sound() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if ! command -v pulseaudio >/dev/null 2>&1; then
    echo "could not start the real-time sound server: PulseAudio's server (the Debian package pulseaudio) is not" \
      "installed; scripts/setup.sh leaves it out where it would remove or displace the desktop's own sound server" >&2
    return 1
  fi
  sound_dir=$(mktemp -d /tmp/tvm-sound.XXXXXX) || return 1
  cat >"$sound_dir/server.pa" <<PA
load-module module-null-sink sink_name=realtime rate=44100 channels=2
set-default-sink realtime
load-module module-native-protocol-unix auth-anonymous=1 socket=$sound_dir/native
PA
  echo 'autospawn = no' >"$sound_dir/client.conf"
  # The server and its clients keep their files in the folder, none in the
  # user's home.
  HOME=$sound_dir XDG_RUNTIME_DIR=$sound_dir pulseaudio -n -F "$sound_dir/server.pa" --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$sound_dir/server.log" >/dev/null 2>&1 &
  sound_pid=$!
  export PULSE_SERVER=unix:$sound_dir/native PULSE_CLIENTCONFIG=$sound_dir/client.conf
  export PULSE_RUNTIME_PATH=$sound_dir PULSE_COOKIE=$sound_dir/cookie
  export ALSA_CONFIG_PATH=$here/alsa-pulse.conf
  for _ in $(seq 100); do
    pactl info >/dev/null 2>&1 && return 0
    kill -0 "$sound_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "could not start the real-time sound server:" >&2
  cat "$sound_dir/server.log" >&2 2>/dev/null
  return 1
}
stop_realtime_sound() {
  if [ -n "$sound_pid" ]; then
    kill "$sound_pid" 2>/dev/null
    wait "$sound_pid" 2>/dev/null
  fi
  [ -n "$sound_dir" ] && rm -rf "$sound_dir"
  sound_pid=
  sound_dir=
}

# The cookie a PulseAudio server at the socket asks of another user: its
# owner's, which this run (as root) may read; nothing when it is our own.
owner_cookie() {
  local uid home
  uid=$(stat -c %u "$1" 2>/dev/null) || return 0
  [ "$uid" = "$(id -u)" ] && return 0
  home=$(getent passwd "$uid" | cut -d: -f6)
  [ -r "$home/.config/pulse/cookie" ] && echo "$home/.config/pulse/cookie"
  return 0
}

# The desktop's sound server as a client of the user's finds it: the one
# PULSE_SERVER names, the one in XDG_RUNTIME_DIR, the one of the user who ran
# sudo or of any user logged in (this runs as root), or wherever pactl's own
# search leads. Sets desktop_server, and desktop_cookie when the server is
# another user's; fails when none answers.
find_desktop_sound() {
  local probe searched candidate socket
  local candidates=("${PULSE_SERVER:-}")
  [ -n "${XDG_RUNTIME_DIR:-}" ] && candidates+=("unix:$XDG_RUNTIME_DIR/pulse/native")
  [ -n "${SUDO_UID:-}" ] && candidates+=("unix:/run/user/$SUDO_UID/pulse/native")
  if [ "$(id -u)" = 0 ]; then
    for socket in /run/user/*/pulse/native; do
      [ -S "$socket" ] && candidates+=("unix:$socket")
    done
  fi
  # The search must not start a server of its own where none runs.
  probe=$(mktemp) || return 1
  echo 'autospawn = no' >"$probe"
  searched=$(env -u PULSE_SERVER PULSE_CLIENTCONFIG="$probe" timeout 5 pactl info 2>/dev/null \
    | sed -n 's/^Server String: //p')
  rm -f "$probe"
  case $searched in
    /*) candidates+=("unix:$searched") ;;
    ?*) candidates+=("$searched") ;;
  esac
  for candidate in "${candidates[@]}"; do
    [ -n "$candidate" ] || continue
    desktop_cookie=
    case $candidate in
      unix:*) desktop_cookie=$(owner_cookie "${candidate#unix:}") ;;
    esac
    if PULSE_SERVER=$candidate PULSE_COOKIE=${desktop_cookie:-${PULSE_COOKIE:-}} timeout 5 pactl info >/dev/null 2>&1; then
      desktop_server=$candidate
      return 0
    fi
  done
  desktop_server= desktop_cookie=
  return 1
}

use_desktop_sound() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  if find_desktop_sound; then
    export PULSE_SERVER=$desktop_server ALSA_CONFIG_PATH=$here/alsa-pulse.conf
    [ -n "$desktop_cookie" ] && export PULSE_COOKIE=$desktop_cookie
    echo "Sound: through the desktop's sound server at $desktop_server" >&2
    return 0
  fi
  start_realtime_sound || return 1
  echo "Sound: no desktop sound server answers, so the sound plays into a silent sink that keeps real time" >&2
}
