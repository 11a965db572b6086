#!/usr/bin/env bash
# road-bench.sh: builds the x64 program, its road tests and the road
# benchmark, runs the roads up to the project road, and converts the
# convert road's batch once in the program, driven through its windows, and
# once in-process by the converter control. Prints every task's time in
# both against the length it converts, and the ratio that is the windows'
# cost.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/arch.sh"
build=$(arch_build_dir x64)
cmake --build "$build" --target road_tests road_bench -j "$(nproc)"
"$root/tests/road/road-run" --arch x64 --bench
