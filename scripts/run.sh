#!/usr/bin/env bash
# Sets everything up, builds, and starts Tavelomatic Studio under Wine: the
# x64 program, or the x86 one with TVM_ARCH=x86 where the machine runs it.
# Its sound goes to the desktop's sound server, or where there is none to a
# silent sink that keeps real time (scripts/realtime-sound.sh).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/arch.sh"
arch=$(selected_arches x64)
"$root/scripts/build.sh" "$arch"
TVM_SOUND=desktop exec "$root/scripts/wine-run" --arch "$arch" "$(arch_build_dir "$arch")/bin/tvmpro.exe" "$@"
