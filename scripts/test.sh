#!/usr/bin/env bash
# Installs the packages, builds the instrument with its tests and runs every test.
# Set VDR_SANITIZER=thread or VDR_SANITIZER=address to run the same tests under a sanitizer
# (each in a build folder of its own).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sanitizer="${VDR_SANITIZER:-}"
build_dir="build-tests${sanitizer:+-$sanitizer}"
jobs="$(nproc)"

build_type=Release
extra=()
if [ -n "$sanitizer" ]; then
    # Sanitized code is built lightly optimised, and its timings mean nothing: no benchmarks.
    build_type=RelWithDebInfo
    extra=(-DVDR_BUILD_BENCH=OFF)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DVDR_SANITIZER="$sanitizer" "${extra[@]}"
cmake --build "$build_dir" --parallel "$jobs"

# Some tests open windows: give them a virtual display when there is no real one.
runner=()
if [ -z "${DISPLAY:-}" ]; then
    runner=(xvfb-run -a -s "-screen 0 1280x900x24")
fi
"${runner[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600
