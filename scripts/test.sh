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

# GUI tests need a display: run the whole suite under a virtual one.
cd "$build"
xvfb-run -a -s "-screen 0 1280x800x24" ctest --output-on-failure -j "$jobs"

# The engine tests under ASan+UBSan, the audio taps under ThreadSanitizer,
# and a short run of the saved-state fuzzer, each in its own build folder.
cd "$here"
K76_JOBS=$jobs bash scripts/ci-extra.sh
