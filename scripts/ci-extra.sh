#!/usr/bin/env bash
# Extra CI steps beside scripts/test.sh: the engine tests under ASan+UBSan,
# the audio tap test under ThreadSanitizer, and a short run of the
# saved-state fuzzer. Each uses its own build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

jobs=${K76_JOBS:-6}

echo "== engine tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK76_SANITIZE=ON -DK76_BUILD_BENCH=OFF >/dev/null
cmake --build build-asan -j "$jobs" --target engine_tests
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ./build-asan/tests/engine_tests --gtest_brief=1

echo "== audio tap test under ThreadSanitizer"
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK76_TSAN=ON -DK76_BUILD_BENCH=OFF >/dev/null
cmake --build build-tsan -j "$jobs" --target engine_tests
TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/engine_tests --gtest_filter='AudioTap.*' --gtest_brief=1

echo "== saved-state fuzzer"
K76_FUZZ_SECONDS=${K76_FUZZ_SECONDS:-60} bash scripts/fuzz-state.sh
