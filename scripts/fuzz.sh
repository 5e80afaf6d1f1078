#!/usr/bin/env bash
# Builds the saved-state fuzzer with clang (libFuzzer, ASan, UBSan) and runs
# it from a seed corpus of real saved states.
#   scripts/fuzz.sh [seconds]      explore for that long (default 60)
#   K76_FUZZ_RUNS=N scripts/fuzz.sh
#                                  N inputs from a fixed seed: the same run
#                                  every time, as CI wants it
# Any input that takes over 20 s counts as a hang and fails the run.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-60}
build=${K76_FUZZ_BUILD_DIR:-build-fuzz}
jobs=${K76_JOBS:-$(nproc)}

flags="-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DK76_FUZZ=ON -DK76_BUILD_TESTS=OFF -DK76_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target state_fuzzer state_seeds

corpus="$build/state-corpus"
rm -rf "$corpus" && mkdir -p "$corpus"
"$build/tests/fuzz/state_seeds" "$corpus"

if [[ -n "${K76_FUZZ_RUNS:-}" ]]; then
  limits=(-seed=1 -runs="$K76_FUZZ_RUNS")
else
  limits=(-max_total_time="$seconds")
fi

# The fuzzer writes any crashing or hanging input into the build folder.
"$build/tests/fuzz/state_fuzzer" "${limits[@]}" -timeout=20 -max_len=16384 \
  -artifact_prefix="$build/" -print_final_stats=1 "$corpus"
