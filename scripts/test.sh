#!/usr/bin/env bash
# Installs the packages, builds the instrument with its tests and runs every test.
# Set VDR_SANITIZER=thread or VDR_SANITIZER=address to run the same tests under a sanitizer
# (each in a build folder of its own). VDR_TEST_TARGETS (build targets) and VDR_TEST_REGEX (a
# ctest name pattern) narrow a run to some tests and what they need.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

sanitizer="${VDR_SANITIZER:-}"
build_dir="build-tests${sanitizer:+-$sanitizer}"
jobs="$(nproc)"

build_type=Release
extra=()
if [ -n "$sanitizer" ]; then
    # Sanitized code is built lightly optimised, and its timings mean nothing: no benchmarks. It
    # builds only what its tests run: neither the Standalone app nor the tools no test runs.
    build_type=RelWithDebInfo
    extra=(-DVDR_BUILD_BENCH=OFF -DVDR_BUILD_TOOLS=OFF -DVDR_BUILD_STANDALONE=OFF)
fi
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DVDR_SANITIZER="$sanitizer" "${extra[@]}"
targets=()
if [ -n "${VDR_TEST_TARGETS:-}" ]; then
    read -r -a names <<< "$VDR_TEST_TARGETS"
    targets=(--target "${names[@]}")
fi
cmake --build "$build_dir" --parallel "$jobs" "${targets[@]}"

selection=()
if [ -n "${VDR_TEST_REGEX:-}" ]; then
    selection=(-R "$VDR_TEST_REGEX")
fi

# Some tests open windows: give them a virtual display when there is no real one.
runner=()
if [ -z "${DISPLAY:-}" ]; then
    runner=(xvfb-run -a -s "-screen 0 1280x900x24")
fi
"${runner[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs" --timeout 600 "${selection[@]}"
