#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang (libFuzzer, ASan, UBSan), writes a
# seed corpus of real saved states and fuzzes setStateInformation briefly.
# K76_FUZZ_SECONDS sets the run time (default 60).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

build=${K76_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${K76_JOBS:-6}
seconds=${K76_FUZZ_SECONDS:-60}

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DK76_FUZZ=ON -DK76_SANITIZE=ON -DK76_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
cmake --build "$build" -j "$jobs" --target state_fuzzer state_seeds

corpus="$build/state-corpus"
seeds="$build/state-seeds"
mkdir -p "$corpus"
"$build/tests/fuzz/state_seeds" "$seeds"

# Leak checking stays off: JUCE keeps process-wide singletons alive on purpose.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  "$build/tests/fuzz/state_fuzzer" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -artifact_prefix="$build/" "$corpus" "$seeds"
