#!/usr/bin/env bash
# Extra CI steps beside scripts/test.sh, each in its own build folder: the
# code style check, the engine tests under ASan+UBSan, the interface tests in
# a Debug build under ASan+UBSan (JUCE's assertions and leak detector on),
# the audio tap test under ThreadSanitizer, and a fixed run of the
# saved-state fuzzer (the same inputs every time).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

jobs=${K76_JOBS:-6}
export K76_JOBS=$jobs

echo "== code style"
bash scripts/format.sh --check

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/sanitize.sh

echo "== interface tests in a Debug build under AddressSanitizer and UndefinedBehaviorSanitizer"
bash scripts/sanitize.sh ui

echo "== audio tap test under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK76_TSAN=ON -DK76_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target engine_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/engine_tests --gtest_filter='AudioTap.*' --gtest_brief=1

echo "== saved-state fuzzer"
K76_FUZZ_RUNS=${K76_FUZZ_RUNS:-30000} bash scripts/fuzz.sh
