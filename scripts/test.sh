#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh

build=${K76_BUILD_DIR:-build}
jobs=${K76_JOBS:-$(nproc)}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$jobs"

# Every test program that draws starts a virtual display of its own
# (tests/support/own-display.sh), some with a window manager: the suite needs
# no display of the caller's, and runs without one to prove it.
cd "$build"
env -u DISPLAY ctest --output-on-failure -j "$jobs" | tee ctest-summary.log
summary=$(grep -E '^[0-9]+% tests passed' ctest-summary.log | tail -n 1)

# The engine tests under ASan+UBSan, the audio taps under ThreadSanitizer,
# and a short run of the saved-state fuzzer, each in its own build folder.
cd "$here"
K76_JOBS=$jobs bash scripts/ci-extra.sh

# The suite's count again at the very end, where CI reads it.
total=$(echo "$summary" | sed -E 's/.* out of ([0-9]+).*/\1/')
failed=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
echo "ctest: $((total - failed)) passed, $failed failed"
