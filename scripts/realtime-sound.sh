# Sourced: start_realtime_sound starts a private PulseAudio server whose one
# sink plays into nothing at the pace of a real device, and points ALSA's
# default device at it (scripts/alsa-realtime.conf), for the few tests that
# watch the player keep time by its sound; every other run keeps the null
# device, which takes sound as fast as it comes. Sets sound_pid and
# sound_dir; stop_realtime_sound ends the server and removes its folder.
sound_pid=
sound_dir=
start_realtime_sound() {
  local here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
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
  export ALSA_CONFIG_PATH=$here/alsa-realtime.conf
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
