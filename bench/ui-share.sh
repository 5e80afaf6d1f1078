#!/usr/bin/env bash
# The share of one core the whole process takes while the interface is open,
# measured as utime + stime from /proc/PID/stat over a window of seconds, on
# a virtual display of its own with openbox (tests/support/own-display.sh):
#
#   host, tone      bench's ui_load with a K-76.vst3, a 1 kHz tone played in real time
#   host, silence   the same with silence
#   standalone      the K-76 program, no audio device, nothing changing on screen
#   empty window    ui_load --empty: a window of the editor's size with nothing
#                   of ours in it, JUCE's own floor under the figures above
#
# each with the FULL editor and with the FULL editor + the Stage View (opened
# by a click on STAGE). Every build folder given is measured in one run, one
# after the other, so that old and new compare on the same machine load:
#
#   bench/ui-share.sh [--before DIR] [--seconds S] [--runs N] [--load UI_LOAD] [DIR...]
#
# A DIR is a build folder (or a copy of its artefacts) holding
# K76_artefacts/Release/VST3/K-76.vst3 and K76_artefacts/Release/Standalone/K-76
# somewhere below it; with none given, ./build. ui_load is the current build's.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${UI_SHARE_SECONDS:-10}
runs=1
load=${UI_SHARE_LOAD:-}
folders=()
measure_one=0
[ "${1:-}" = --measure-one ] && { measure_one=1; shift; }
while [ $measure_one = 0 ] && [ $# -gt 0 ]; do
  case "$1" in
    --before) folders=("$2" "${folders[@]}"); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    -h|--help) sed -n '2,18p' "$0"; exit 0 ;;
    *) folders+=("$1"); shift ;;
  esac
done
[ ${#folders[@]} -eq 0 ] && folders=("$root/build")
[ -z "$load" ] && load=$root/build/bench/ui_load
if [ ! -x "$load" ]; then
  echo "ui-share: no ui_load at $load (cmake --build build --target ui_load)" >&2
  exit 1
fi
export UI_SHARE_SECONDS=$seconds UI_SHARE_LOAD=$load
ticks=$(getconf CLK_TCK)

# Seconds of CPU (user + system, every thread) the process has used so far.
cpu_seconds() {
  local rest
  rest=$(sed 's/^.*) //' "/proc/$1/stat" 2>/dev/null) || return 1
  # After the command's name: state is field 3, utime 14, stime 15.
  echo "$rest" | awk -v t="$ticks" '{ printf "%.4f\n", ($12 + $13) / t }'
}

# Percent of one core over the window, for a running process.
measure() {
  local pid=$1 c0 c1 t0 t1
  c0=$(cpu_seconds "$pid") || return 1
  t0=$(date +%s.%N)
  sleep "$seconds"
  c1=$(cpu_seconds "$pid") || return 1
  t1=$(date +%s.%N)
  awk -v a="$c0" -v b="$c1" -v s="$t0" -v e="$t1" 'BEGIN { printf "%.1f\n", 100 * (b - a) / (e - s) }'
}

# One measurement, run inside its own display: prints the percentage or "-".
# Arguments: host BUNDLE [--stage] [--silence] | standalone BINARY [--stage]
one() {
  local kind=$1 target=$2 stage=0 silence=0 home pid result=-
  shift 2
  for a in "$@"; do
    [ "$a" = --stage ] && stage=1
    [ "$a" = --silence ] && silence=1
  done
  home=$(mktemp -d)
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  if [ "$kind" = host ] || [ "$kind" = empty ]; then
    local args=("$target" --seconds $((seconds + 30)))
    [ "$kind" = empty ] && args=(--empty --seconds $((seconds + 30)))
    [ $stage = 1 ] && args+=(--stage)
    [ $silence = 1 ] && args+=(--silence)
    "$load" "${args[@]}" >"$home/out" 2>"$home/err" &
    pid=$!
    for _ in $(seq 1 600); do
      grep -q ready "$home/out" 2>/dev/null && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q ready "$home/out" 2>/dev/null; then
      sleep 2
      result=$(measure "$pid") || result=-
    else
      echo "ui-share: ui_load did not get ready: $(tail -n 3 "$home/err")" >&2
    fi
  else
    "$target" >"$home/out" 2>&1 &
    pid=$!
    local window
    window=$(k76_wait_window '^K-76$' 15)
    if [ -n "$window" ]; then
      sleep 2
      local ok=1
      if [ $stage = 1 ]; then
        # STAGE sits in the FULL view's button row at the window's bottom right.
        local x y w h
        read -r x y w h < <(k76_geometry "$window")
        k76_click $((x + w - 134 + 26)) $((y + h - 32 + 12))
        ok=0
        for _ in $(seq 1 200); do
          xdotool search --onlyvisible --name 'Stage View' >/dev/null 2>&1 && { ok=1; break; }
          sleep 0.05
        done
        [ $ok = 1 ] || echo "ui-share: the standalone opened no Stage View" >&2
        sleep 2
      fi
      [ $ok = 1 ] && { result=$(measure "$pid") || result=-; }
    else
      echo "ui-share: the standalone showed no window" >&2
    fi
  fi
  k76_stop "$pid"
  rm -rf "$home"
  echo "$result"
}

# Inside a display of its own (the script calls itself through own-display.sh).
if [ $measure_one = 1 ]; then
  # The standalone scripts' window search, geometry, click and stop.
  . "$root/tests/standalone/common.sh"
  one "$@"
  exit 0
fi

# What is measured, as rows: label, kind, options.
rows=(
  "host, tone: FULL|host|"
  "host, tone: FULL + Stage View|host|--stage"
  "host, silence: FULL|host|--silence"
  "host, silence: FULL + Stage View|host|--stage --silence"
  "standalone, no device: FULL|standalone|"
  "standalone, no device: FULL + Stage View|standalone|--stage"
  "empty JUCE window (the floor)|empty|"
)

find_in() {
  find "$1" -path "*K76_artefacts/Release/$2" -print -quit 2>/dev/null
}

declare -A cell
for folder in "${folders[@]}"; do
  bundle=$(find_in "$folder" VST3/K-76.vst3)
  program=$(find_in "$folder" Standalone/K-76)
  echo "ui-share: $folder: ${bundle:-no K-76.vst3}, ${program:-no standalone}" >&2
  for r in "${!rows[@]}"; do
    IFS='|' read -r label kind options <<<"${rows[$r]}"
    target=$bundle
    [ "$kind" = standalone ] && target=$program
    [ "$kind" = empty ] && target=$load
    values=
    for _ in $(seq 1 "$runs"); do
      if [ -z "$target" ]; then
        v=-
      else
        # shellcheck disable=SC2086
        v=$(K76_WINDOW_MANAGER=openbox bash "$root/tests/support/own-display.sh" bash "$here/ui-share.sh" --measure-one "$kind" "$target" $options | tail -n 1)
      fi
      values="${values:+$values / }$v"
    done
    cell[$folder,$r]=$values
    echo "  $folder: $label: $values %" >&2
  done
done

printf '\n%% of one core, whole process, %s s on a virtual display with openbox\n\n' "$seconds"
printf '| what is open |'
for folder in "${folders[@]}"; do printf ' %s |' "$folder"; done
printf '\n|---|'
for _ in "${folders[@]}"; do printf -- '---|'; done
printf '\n'
for r in "${!rows[@]}"; do
  IFS='|' read -r label _ _ <<<"${rows[$r]}"
  printf '| %s |' "$label"
  for folder in "${folders[@]}"; do printf ' %s |' "${cell[$folder,$r]}"; done
  printf '\n'
done
