#!/usr/bin/env bash
# bench.sh: builds the x64 converter benchmark and runs it for each of its
# two 60 s, 24 fps movies with MP3 stream sound (three flat rectangles, and
# a scene of 200 gradient and bitmap shapes with a sprite and a text field)
# at 550x400 and at 1280x720, each with the player in the window modes
# "window" and "direct" (the one movies of version 13 and later play in;
# the two give the same file). Each case converts the movie to the MPEG-4
# target and, in the same run, encodes the same frames and sound with the
# same FFmpeg libraries directly, then prints both times, their ratio, the
# conversion's speed against the movie's length and the peak memory, after
# the machine's load average when it began. First, the scene's drawing
# alone, as the player draws it (draw_benchmark, built for Windows): on one
# thread and on as many as the player uses.
#
#   bench.sh [rectangles|scene [WIDTHxHEIGHT [window|direct]]]    default: every case
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/arch.sh"
build=$(arch_build_dir x64)
cmake --build "$build" --target converter_bench draw_benchmark -j "$(nproc)"
out=$build/player-tests/output
mkdir -p "$out"
# The movie's sound: an MP3 tone, and the same decoded for the direct encode.
ffmpeg -v error -y -f lavfi -i sine=frequency=440:sample_rate=44100 -t 60 -ac 2 -c:a libmp3lame -b:a 128k \
  -write_xing 0 -id3v2_version 0 -f mp3 "$out/bench-tone.mp3"
ffmpeg -v error -y -i "$out/bench-tone.mp3" -f s16le -ar 44100 -ac 2 "$out/bench-tone.pcm"
for threads in 1 "$(nproc)"; do
  "$root/scripts/wine-run" --arch x64 "$build/tests/draw_benchmark.exe" 1200 turning threads "$threads"
done
movies=(${1:-rectangles scene})
sizes=(${2:-550x400 1280x720})
modes=(${3:-window direct})
for movie in "${movies[@]}"; do
  for size in "${sizes[@]}"; do
    for mode in "${modes[@]}"; do
      echo "== $movie $size $mode, load average $(cut -d' ' -f1-3 /proc/loadavg)"
      # The program finds the libraries it links against in the build's bin folder.
      WINEPATH="Z:${build//\//\\}\\bin" "$root/scripts/wine-run" --arch x64 "$build/player-tests/converter_bench.exe" \
        "$movie" "$size" "Z:$out/bench-tone.mp3" "Z:$out/bench-tone.pcm" "$mode"
    done
    if [ "${#modes[@]}" -eq 2 ]; then
      if cmp -s "$out/bench-conversion-window.mp4" "$out/bench-conversion-direct.mp4"; then
        echo "the window and direct modes' files are the same"
      else
        echo "the window and direct modes' files differ"
      fi
    fi
  done
done
