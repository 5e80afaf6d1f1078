#!/usr/bin/env bash
# The share of one core the whole process takes while the interface is open,
# measured as utime + stime from /proc/PID/stat over a window of seconds, on
# a virtual display of its own with openbox (tests/support/own-display.sh):
#
#   host            bench's ui_load with a K-76.vst3, playing in real time a
#                   1 kHz tone, silence, or speech in a loop (a narrator at
#                   peaks of about -4 dBFS, spoken by espeak-ng)
#   standalone, no device
#                   the K-76 program with no audio device
#   standalone, JACK
#                   the K-76 program on a JACK server of the measurement's own
#                   (dummy driver, 48 kHz, 256 frames, a server name unique to
#                   the run), its input un-muted, fed the same speech in a loop
#                   by bench's speech_feed, or nothing (silence)
#   after speech    speech for 5 s, then stopped; measured from 10 s after the
#                   stop, once the picture has come to rest: what the silent
#                   figure of the same setup should be again
#   empty window    ui_load --empty: a window of the editor's size with nothing
#                   of ours in it, JUCE's own floor under the figures above
#
# each with the FULL editor, the FULL editor + the Stage View (opened by a
# click on STAGE) or the SLIM view (stored as the last view left in the
# window settings), the default preset at 100 %. The script starts and ends
# every server, feed and program itself. Every build folder given is
# measured in one run, taking turns row by row and run by run, so that old
# and new compare on the same machine load:
#
#   bench/ui-share.sh [--before DIR] [--seconds S] [--runs N] [--rows REGEX]
#                     [--load UI_LOAD] [--feed SPEECH_FEED] [DIR...]
#
# A DIR is a build folder (or a copy of its artefacts) holding
# K76_artefacts/Release/VST3/K-76.vst3 and K76_artefacts/Release/Standalone/K-76
# somewhere below it; with none given, ./build. ui_load and speech_feed are
# the current build's (./build/bench) for every folder. --rows measures only
# the rows whose label matches the extended regular expression.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
seconds=${UI_SHARE_SECONDS:-10}
runs=1
load=${UI_SHARE_LOAD:-}
feed=${UI_SHARE_FEED:-}
only=
# The after-speech rows: seconds of speech, then of rest before measuring.
speak=5
rest=10
folders=()
measure_one=0
[ "${1:-}" = --measure-one ] && { measure_one=1; shift; }
while [ $measure_one = 0 ] && [ $# -gt 0 ]; do
  case "$1" in
    --before) folders=("$2" "${folders[@]}"); shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --rows) only=$2; shift 2 ;;
    --load) load=$2; shift 2 ;;
    --feed) feed=$2; shift 2 ;;
    -h|--help) sed -n '2,36p' "$0"; exit 0 ;;
    *) folders+=("$1"); shift ;;
  esac
done
[ ${#folders[@]} -eq 0 ] && folders=("$root/build")
[ -z "$load" ] && load=$root/build/bench/ui_load
[ -z "$feed" ] && feed=$root/build/bench/speech_feed
if [ ! -x "$load" ]; then
  echo "ui-share: no ui_load at $load (cmake --build build --target ui_load)" >&2
  exit 1
fi
export UI_SHARE_SECONDS=$seconds UI_SHARE_LOAD=$load UI_SHARE_FEED=$feed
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

# The pointer rests in the screen's corner, outside every window: nothing
# under it follows the signal (a readout where STAGE was clicked would).
park_pointer() {
  xdotool mousemove 1919 1079 2>/dev/null
  sleep 0.5
}

# With UI_SHARE_SHOTS set to a folder: the screen at the measurement's end,
# to see what was measured (named after the kind and the options).
shoot() {
  [ -n "${UI_SHARE_SHOTS:-}" ] || return 0
  local name
  name=$(echo "$*" | tr -c 'a-z0-9\n' '-' | tr -s '-')
  mkdir -p "$UI_SHARE_SHOTS"
  import -window root "$UI_SHARE_SHOTS/$name.png" 2>/dev/null
}

# The editor opens in the SLIM view: the window settings a user has after
# leaving it there.
store_slim_view() {
  mkdir -p "$XDG_CONFIG_HOME/brindell"
  cat >"$XDG_CONFIG_HOME/brindell/Window.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="slimView.K-76" val="1"/>
</PROPERTIES>
XML
}

# The standalone's settings as a user leaves them after picking the JACK
# server's ports in Options > Audio/MIDI Settings and un-muting the input.
store_jack_setup() {
  mkdir -p "$HOME/.config"
  cat >"$HOME/.config/K-76.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000.0" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
}

# The JACK server of each JACK row is the display's own audio setting's
# (tests/support/own-audio.sh: a dummy server, 48 kHz, 256 frames, under a
# name no other run uses, which the program and the feed find through
# JACK_DEFAULT_SERVER). The feed ends with it.
feed_pid=
jack_end() {
  [ -n "$feed_pid" ] && k76_stop "$feed_pid"
  feed_pid=
  k76_own_jack_stop
}

# One measurement, run inside its own display: prints the percentage or "-".
# Arguments: KIND TARGET [--stage] [--slim] [--silence | --speech] [--after]
#   host BUNDLE         ui_load playing a tone (or --silence, --speech)
#   standalone PROGRAM  the standalone with no audio device
#   jack PROGRAM        the standalone on a JACK server, fed speech (or --silence)
#   empty LOAD          ui_load --empty
# --after: speech for $speak s, then measured from $rest s after it stopped.
# The program, the feed and the server are ended when the measurement ends.
pid=''
one() {
  local kind=$1 target=$2 stage=0 slim=0 silence=0 speech=0 after=0 result=-
  shift 2
  for a in "$@"; do
    case "$a" in
      --stage) stage=1 ;;
      --slim) slim=1 ;;
      --silence) silence=1 ;;
      --speech) speech=1 ;;
      --after) after=1 speech=1 ;;
    esac
  done
  home=$(mktemp -d)
  export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
  trap '[ -n "$pid" ] && k76_stop "$pid"; jack_end; rm -rf "$home"' EXIT
  [ $slim = 1 ] && store_slim_view
  # Before the measuring window: 2 s to settle, or the speech and the rest.
  local before=2
  [ $after = 1 ] && before=$((speak + rest))
  if [ "$kind" = host ] || [ "$kind" = empty ]; then
    local args=("$target" --seconds $((seconds + before + 30)))
    [ "$kind" = empty ] && args=(--empty --seconds $((seconds + 30)))
    [ $stage = 1 ] && args+=(--stage)
    [ $silence = 1 ] && args+=(--silence)
    [ $speech = 1 ] && args+=(--speech)
    [ $after = 1 ] && args+=(--speech-for "$speak")
    "$load" "${args[@]}" >"$home/out" 2>"$home/err" &
    pid=$!
    for _ in $(seq 1 600); do
      grep -q ready "$home/out" 2>/dev/null && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    if grep -q ready "$home/out" 2>/dev/null; then
      park_pointer
      sleep "$before"
      result=$(measure "$pid") || result=-
      shoot "$kind" "$@"
    else
      echo "ui-share: ui_load did not get ready: $(tail -n 3 "$home/err")" >&2
    fi
  else
    local ok=1
    if [ "$kind" = jack ]; then
      store_jack_setup
      k76_own_jack_start || ok=0
    fi
    if [ $ok = 1 ]; then
      "$target" >"$home/out" 2>&1 &
      pid=$!
    fi
    local window=
    [ $ok = 1 ] && window=$(k76_wait_window '^K-76$' 15)
    if [ -n "$window" ]; then
      sleep 2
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
      park_pointer
      if [ $ok = 1 ] && [ "$kind" = jack ] && [ $silence = 0 ]; then
        # The feed waits for the program's inputs and says when it plays.
        local feed_args=()
        [ $after = 1 ] && feed_args=(--for "$speak")
        "$feed" "${feed_args[@]}" >"$home/feed" 2>&1 &
        feed_pid=$!
        ok=0
        for _ in $(seq 1 700); do
          grep -q feeding "$home/feed" 2>/dev/null && { ok=1; break; }
          kill -0 "$feed_pid" 2>/dev/null || break
          sleep 0.05
        done
        [ $ok = 1 ] || echo "ui-share: no speech fed: $(tail -n 2 "$home/feed")" >&2
        [ $ok = 1 ] && [ $after = 0 ] && sleep 2
        [ $ok = 1 ] && [ $after = 1 ] && sleep "$before"
      fi
      [ $ok = 1 ] && { result=$(measure "$pid") || result=-; }
      shoot "$kind" "$@"
    elif [ $ok = 1 ]; then
      echo "ui-share: the standalone showed no window" >&2
    fi
  fi
  echo "$result"
}

# Inside a display of its own (the script calls itself through own-display.sh).
if [ $measure_one = 1 ]; then
  # The standalone scripts' window search, geometry, click and stop.
  . "$root/tests/standalone/common.sh"
  # The display's audio setting, and its dummy JACK server for the JACK rows.
  . "$root/tests/support/own-audio.sh"
  one "$@"
  exit 0
fi

# What is measured, as rows: label, kind, options.
all_rows=(
  "host, tone: FULL|host|"
  "host, tone: FULL + Stage View|host|--stage"
  "host, silence: FULL|host|--silence"
  "host, silence: FULL + Stage View|host|--stage --silence"
  "host, silence: SLIM|host|--slim --silence"
  "host, speech: FULL|host|--speech"
  "host, speech: FULL + Stage View|host|--stage --speech"
  "host, speech: SLIM|host|--slim --speech"
  "host, after speech: FULL|host|--after"
  "host, after speech: FULL + Stage View|host|--stage --after"
  "host, after speech: SLIM|host|--slim --after"
  "standalone, no device: FULL|standalone|"
  "standalone, no device: FULL + Stage View|standalone|--stage"
  "standalone, JACK, silence: FULL|jack|--silence"
  "standalone, JACK, silence: FULL + Stage View|jack|--stage --silence"
  "standalone, JACK, silence: SLIM|jack|--slim --silence"
  "standalone, JACK, speech: FULL|jack|"
  "standalone, JACK, speech: FULL + Stage View|jack|--stage"
  "standalone, JACK, speech: SLIM|jack|--slim"
  "standalone, JACK, after speech: FULL|jack|--after"
  "standalone, JACK, after speech: FULL + Stage View|jack|--stage --after"
  "standalone, JACK, after speech: SLIM|jack|--slim --after"
  "empty JUCE window (the floor)|empty|"
)
rows=()
for row in "${all_rows[@]}"; do
  [ -z "$only" ] || grep -Eq -- "$only" <<<"${row%%|*}" && rows+=("$row")
done
if [ ${#rows[@]} -eq 0 ]; then
  echo "ui-share: no row matches '$only'" >&2
  exit 1
fi
if [ ! -x "$feed" ] && printf '%s\n' "${rows[@]}" | grep -q '|jack|'; then
  echo "ui-share: no speech_feed at $feed (cmake --build build --target speech_feed): no JACK rows" >&2
fi

find_in() {
  find "$1" -path "*K76_artefacts/Release/$2" -print -quit 2>/dev/null
}

started=$(date '+%F %H:%M')
load_before=$(uptime | sed 's/.*load average: //')
declare -A cell bundles programs
for folder in "${folders[@]}"; do
  bundles[$folder]=$(find_in "$folder" VST3/K-76.vst3)
  programs[$folder]=$(find_in "$folder" Standalone/K-76)
  echo "ui-share: $folder: ${bundles[$folder]:-no K-76.vst3}, ${programs[$folder]:-no standalone}" >&2
done
# Row by row, and within a row run by run, the folders take turns: a drift
# in the machine's load then falls on every folder alike.
for r in "${!rows[@]}"; do
  IFS='|' read -r label kind options <<<"${rows[$r]}"
  for _ in $(seq 1 "$runs"); do
    for folder in "${folders[@]}"; do
      target=${bundles[$folder]}
      [ "$kind" = standalone ] || [ "$kind" = jack ] && target=${programs[$folder]}
      [ "$kind" = jack ] && [ ! -x "$feed" ] && target=
      [ "$kind" = empty ] && target=$load
      if [ -z "$target" ]; then
        v=-
      else
        # shellcheck disable=SC2086
        v=$(K76_WINDOW_MANAGER=openbox bash "$root/tests/support/own-display.sh" bash "$here/ui-share.sh" --measure-one "$kind" "$target" $options | tail -n 1)
      fi
      cell[$folder,$r]="${cell[$folder,$r]:+${cell[$folder,$r]} / }$v"
    done
  done
  for folder in "${folders[@]}"; do echo "  $folder: $label: ${cell[$folder,$r]} %" >&2; done
done
load_after=$(uptime | sed 's/.*load average: //')

printf '\n%% of one core, whole process, %s s on a virtual display with openbox\n' "$seconds"
printf '(%s; load average at the start %s, at the end %s)\n\n' "$started" "$load_before" "$load_after"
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
