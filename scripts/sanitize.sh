#!/usr/bin/env bash
# Runs tests under AddressSanitizer and UndefinedBehaviorSanitizer, each kind
# in a build folder of its own:
#   scripts/sanitize.sh          the engine tests (optimised build, our code
#                                instrumented), in build-asan
#   scripts/sanitize.sh ui       the interface tests (kit, panels, full-strip
#                                and one-stage editors, the plug-in host) in a
#                                Debug build, JUCE's assertions and leak
#                                detector on and JUCE's own code instrumented
#                                too, in build-ui-asan
#   scripts/sanitize.sh ui-standalone
#                                only builds that folder's standalone program
# Any sanitizer report fails the run, and so does a JUCE assertion or a
# "Leaked objects detected" in the interface run (the tests' CTest properties;
# the patterns are tests/support/failure-patterns.txt).
# The only suppressions are known faults in JUCE itself: tests/support/ubsan.supp
# and tests/support/lsan.supp.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
jobs=${K76_JOBS:-$(nproc)}
mode=${1:-engine}
# What counts as a report: one extended regular expression a line.
patterns=$here/tests/support/failure-patterns.txt

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$here/tests/support/ubsan.supp:${UBSAN_OPTIONS:-}
export LSAN_OPTIONS=suppressions=$here/tests/support/lsan.supp:${LSAN_OPTIONS:-}

# Runs the CTest cases of the labels; a report of a sanitizer, an assertion
# or a leak fails the run at once, and so does the leak checker failing to
# check. A test that failed otherwise gets one more run on its own, for
# timing alone: the instrumented build is several times slower, and the
# on-screen tests that wait for the window manager or a timer can miss their
# moment when many run side by side. A test that fails on its own too fails
# the run. Arguments: labels, jobs, log name.
run_tests() {
  local labels=$1 jobs=$2 log=$3
  if ctest -j "$jobs" --output-on-failure -L "$labels" --no-tests=error --output-log "$log.log"; then
    return 0
  fi
  if grep -qE -f "$patterns" "$log.log"; then
    echo "sanitize: a sanitizer, assertion or leak report (see $build/$log.log)" >&2
    exit 1
  fi
  echo "sanitize: these failed with no report; running them once more, one at a time:"
  sed 's/^[0-9]*:/  /' Testing/Temporary/LastTestsFailed.log
  if ! ctest --rerun-failed --output-on-failure -L "$labels" --output-log "$log-rerun.log"; then
    if grep -qE -f "$patterns" "$log-rerun.log"; then
      echo "sanitize: a sanitizer, assertion or leak report (see $build/$log-rerun.log)" >&2
    else
      echo "sanitize: failed on their own too (see $build/$log-rerun.log):" >&2
      sed 's/^[0-9]*:/  /' Testing/Temporary/LastTestsFailed.log >&2
    fi
    exit 1
  fi
}

case "$mode" in
  engine)
    build=${K76_SAN_BUILD_DIR:-build-asan}
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DK76_SANITIZE=ON -DK76_BUILD_BENCH=OFF >/dev/null
    cmake --build "$build" -j "$jobs" --target engine_tests
    "$build/tests/engine_tests" --gtest_brief=1
    ;;
  ui | ui-standalone)
    build=${K76_UI_SAN_BUILD_DIR:-build-ui-asan}
    # Debug defines JUCE's DEBUG switches (assertions, leak detector); -O1
    # keeps the instrumented drawing code quick enough for the GUI tests.
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
      -DK76_SANITIZE=ON -DK76_SANITIZE_JUCE=ON -DK76_BUILD_BENCH=OFF >/dev/null
    if [ "$mode" = ui-standalone ]; then
      # Only the standalone program (for scripts/random-input.sh).
      cmake --build "$build" -j "$jobs" --target K76_Standalone
      exit 0
    fi
    cmake --build "$build" -j "$jobs"
    cd "$build"
    # The interface's tests side by side, then the standalone's quit table a
    # few at a time: each case starts the instrumented program twice and
    # must see it end within 10 s of the close, which a machine busy with the
    # whole suite cannot promise.
    run_tests '^(kit|panels|editor|stage_editor|host)$' "$jobs" ui-tests
    run_tests '^standalone_quit$' 2 ui-quit-tests
    ;;
  *)
    echo "usage: scripts/sanitize.sh [engine|ui|ui-standalone]" >&2
    exit 2
    ;;
esac
