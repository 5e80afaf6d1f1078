#!/usr/bin/env bash
# Drives the standalone program of the interface's sanitizer build (Debug,
# JUCE's assertions and leak detector on, AddressSanitizer and
# UndefinedBehaviorSanitizer; see scripts/sanitize.sh) with random input as a
# person gives it, on a virtual display with a window manager (openbox):
# clicks, knob drags, wheel turns, typing, the FULL/SLIM view and zoom
# switches, the Stage View, preset saves and JUCE's Options menu (the
# Audio/MIDI Settings and the state file dialogs, answered by Cancel or
# Escape). Then it closes the window as the title bar's X does, in some runs
# with the Stage View, a menu or a dialog still open (by the seed: the
# remainder of seed / 4 is 0 for none, 1 the Stage View, 2 a menu, 3 a
# dialog), and checks that the program quit cleanly: no JUCE assertion, no
# leaked object, no sanitizer report.
#   scripts/random-input.sh [seconds] [seed]     default 90 seconds, seed 1
# The same seed gives the same actions. The program's output is kept in
# build-ui-asan/random-input.log, a picture of the screen at the end in
# build-ui-asan/random-input.png.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
seconds=${1:-90}
seed=${2:-1}
build=${K76_UI_SAN_BUILD_DIR:-build-ui-asan}

bash scripts/setup.sh
K76_UI_SAN_BUILD_DIR=$build bash scripts/sanitize.sh ui-standalone
program=$(find "$build/builds/K76_artefacts" -path '*Standalone/K-76' -type f | head -n 1)
[ -x "$program" ] || { echo "random-input: no standalone program in $build" >&2; exit 1; }
log="$here/$build/random-input.log"

# A home of its own (settings, presets and the trash stay there), and no
# desktop programs started on the program's behalf (the presets folder's
# "reveal" calls xdg-open). The program runs in the tests' audio setting
# (own-display.sh gives it, tests/support/own-audio.sh): it never joins the
# machine's JACK server or opens its sound card.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/bin" "$scratch/home"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/xdg-open"
chmod +x "$scratch/bin/xdg-open"

cat >"$scratch/drive.sh" <<'DRIVE'
#!/usr/bin/env bash
# Runs on the display own-display.sh made: starts the program, acts, closes it.
set -u
program=$1 seconds=$2 seed=$3 log=$4
export HOME=$SCRATCH/home XDG_CONFIG_HOME=$SCRATCH/home/.config XDG_DATA_HOME=$SCRATCH/home/.local/share
export PATH=$SCRATCH/bin:$PATH
# Full stacks at every allocation: the one leak suppressed in JUCE is only
# recognised by a frame below an unloaded library, which the fast unwinder
# cannot pass.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:fast_unwind_on_malloc=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:suppressions=$SUPPRESSIONS/ubsan.supp
export LSAN_OPTIONS=suppressions=$SUPPRESSIONS/lsan.supp
"$program" >"$log" 2>&1 &
pid=$!

window=
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | tail -n 1 || true)
  [ -n "$window" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "random-input: the program showed no window" >&2
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
fi
sleep 2

RANDOM=$seed
# The program's client area below the title bar that JUCE draws above the
# editor (with its Options menu at the left, opened by its own action).
top=30
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT
}
# A random point of the editor, in screen coordinates.
point() {
  px=$((wx + RANDOM % ww))
  py=$((wy + top + RANDOM % (wh - top)))
}
# A point of the editor given in its own pixels at 100 % (the FULL view is
# 1488 x 632, the SLIM view 1420 x 150; the zoom scales both), in screen
# coordinates. The editor fills the window's width and sits at its bottom.
slim() { ((ww > 5 * (wh - top))); }
at() {
  local natW=1488 natH=632
  if slim; then natW=1420 natH=150; fi
  px=$((wx + $1 * ww / natW))
  py=$((wy + wh - natH * ww / natW + $2 * ww / natW))
}
click() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.09
  xdotool mouseup 1
}
drag() {
  xdotool mousemove "$1" "$2" mousedown 1
  local steps=$((3 + RANDOM % 8)) dx=$((RANDOM % 121 - 60)) dy=$((RANDOM % 121 - 60))
  for ((s = 1; s <= steps; ++s)); do
    xdotool mousemove $(($1 + dx * s / steps)) $(($2 + dy * s / steps))
    sleep 0.02
  done
  xdotool mouseup 1
}
words=(Take Narration "Chapter 7" Podcast Voice "ACX ready" Warm Bright "a/b" "..." "Über")
# The program's dialogs (the preset bar's name dialogs, its questions and
# warnings), as a person sees them: the one in front, by its title.
dialogTitles='^(Save Preset|Rename Preset|Replace Preset|Delete Preset|Could Not Save|Could Not Rename|Could Not Delete|Name Already Used|Audio/MIDI Settings|Save current state|Load a saved state)$'
openDialog() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" = "$window" ] && continue
    if xdotool getwindowname "$w" 2>/dev/null | grep -qE "$dialogTitles"; then
      echo "$w"
      return 0
    fi
  done
  return 1
}
# JUCE's Options menu: the button opens it on the press, under the pointer
# (a quick click, so that the release chooses nothing); then a click on
# "Audio/MIDI Settings...", "Save current state..." or "Load a saved
# state..." (their distances from the menu's top), or Escape. With "open"
# the menu stays open; with 1, 2 or 3 that item is chosen.
optionsMenu() {
  local before menu offsets=(12 44 66)
  ((++optionsMenus))
  before=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort)
  xdotool mousemove $((wx + 37)) $((wy + 15)) click 1
  for _ in $(seq 1 40); do
    menu=$(comm -13 <(echo "$before") <(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | sort) | tail -n 1)
    [ -n "$menu" ] && break
    sleep 0.05
  done
  [ -n "$menu" ] || return 0
  sleep 0.2
  [ "${1:-}" = open ] && return 0
  if [ -z "${1:-}" ] && ((RANDOM % 5 == 0)); then
    xdotool key Escape
  else
    eval "$(xdotool getwindowgeometry --shell "$menu" 2>/dev/null)"
    local item=$((RANDOM % 3))
    [ -n "${1:-}" ] && item=$(($1 - 1))
    local y=$((Y + offsets[item]))
    xdotool mousemove $((X + WIDTH / 2)) $((y + 6))
    sleep 0.1
    click $((X + WIDTH / 2)) "$y"
    waitForDialog || true
  fi
}
# Waits up to five seconds for a dialog (the instrumented build is slow to
# show its first one).
waitForDialog() {
  local _
  for _ in $(seq 1 50); do
    dialog=$(openDialog) && return 0
    sleep 0.1
  done
  return 1
}
# A person answers a dialog before doing anything else: a click on it (its
# message, above the field and the buttons) gives it the keyboard, then a
# name and Return, or just Return, or Escape (its Cancel). Names end in the
# action's number, so that most saves make a new preset and some replace one.
answerDialogs() {
  local rounds=0 title
  while dialog=$(openDialog) && ((rounds++ < 10)); do
    eval "$(xdotool getwindowgeometry --shell "$dialog" 2>/dev/null)"
    title=$(xdotool getwindowname "$dialog" 2>/dev/null)
    ((++answered))
    [[ "$title" == "Audio/MIDI Settings" || "$title" == *" state" ]] && ((++optionsDialogs))
    if [ "$title" = "Audio/MIDI Settings" ]; then
      # Its Escape closes it; a click into it first gives it the keyboard.
      click $((X + WIDTH / 2)) $((Y + 12))
      sleep 0.3
      xdotool key Escape
    elif [ "$title" = "Save current state" ] || [ "$title" = "Load a saved state" ]; then
      # JUCE's file dialog: its Cancel button, at the bottom right.
      click $((X + WIDTH - 145)) $((Y + HEIGHT - 24))
    else
      click $((X + WIDTH / 2)) $((Y + 12))
      sleep 0.3
    fi
    if [[ "$title" == "Audio/MIDI Settings" || "$title" == *" state" ]]; then
      :
    elif ((RANDOM % 4 == 0)); then
      xdotool key Escape
    else
      if [ "$title" = "Save Preset" ] || [ "$title" = "Rename Preset" ]; then
        xdotool type --delay 40 "${words[RANDOM % ${#words[@]}]} $actions"
      fi
      xdotool key Return
    fi
    # Gone, or the next one (a question after a name) in its place.
    for _ in $(seq 1 30); do
      xdotool getwindowname "$dialog" >/dev/null 2>&1 || break
      sleep 0.1
    done
    sleep 0.3
  done
}

end=$((SECONDS + seconds))
actions=0 optionsMenus=0 answered=0 optionsDialogs=0
while ((SECONDS < end)); do
  kill -0 "$pid" 2>/dev/null || break
  geometry
  ((ww > 60 && wh > top + 20)) || { sleep 0.2; continue; }
  roll=$((RANDOM % 100))
  if ((roll < 35)); then
    point; click "$px" "$py"
  elif ((roll < 55)); then
    point; drag "$px" "$py"
  elif ((roll < 65)); then
    point; xdotool mousemove "$px" "$py" click --repeat $((1 + RANDOM % 4)) $((4 + RANDOM % 2))
  elif ((roll < 70)); then
    point; xdotool mousemove "$px" "$py" click --repeat 2 --delay 60 1
  elif ((roll < 76)); then
    # Typing: into whatever has focus (a preset name, a value box).
    point; click "$px" "$py"
    xdotool type --delay 40 "${words[RANDOM % ${#words[@]}]}"
    xdotool key $( ((RANDOM % 2)) && echo Return || echo Escape)
  elif ((roll < 82)); then
    # The view buttons (FULL, SLIM, STAGE), wherever the current view has them.
    pick=$((RANDOM % 3))
    if slim; then at $((99 + 43 * pick)) 129; else at $((1276 + 52 * pick)) 612; fi
    click "$px" "$py"
  elif ((roll < 87)); then
    # The zoom menu, then one of its items or Escape.
    if slim; then at 232 129; else at 1440 612; fi
    click "$px" "$py"
    sleep 0.3
    if ((RANDOM % 4)); then
      # An item near the button, never up in JUCE's own title bar.
      py=$((py + RANDOM % 160 - 80))
      ((py < wy + top + 4)) && py=$((wy + top + 4))
      xdotool mousemove $((px + RANDOM % 60 - 30)) "$py"
      sleep 0.1
      xdotool mousedown 1; sleep 0.09; xdotool mouseup 1
    else
      xdotool key Escape
    fi
  elif ((roll < 90)); then
    optionsMenu
  elif ((roll < 95)); then
    # A preset save: the preset bar's save button, a name, Return.
    # Typed once the dialog is on the screen, as a person waits for it.
    if slim; then at 242 75; else at 897 29; fi
    click "$px" "$py"
    waitForDialog || true
  else
    xdotool key $(
      keys=(Escape Tab Up Down Left Right Return space BackSpace Delete)
      echo "${keys[RANDOM % ${#keys[@]}]}"
    )
  fi
  # Whatever dialog the action opened (the save button, the preset menu's
  # items, a key on a focused button) is answered before the next one.
  answerDialogs
  ((++actions))
  sleep 0.0$((2 + RANDOM % 8))
done
echo "random-input: $actions actions in $seconds s; Options menu opened $optionsMenus times; $answered dialogs answered, $optionsDialogs of them the Options menu's"
# A picture of the screen as the run left it, beside the log.
import -window root "${log%.log}.png" 2>/dev/null || true
find "$HOME" -type f | sed "s|^$HOME/|random-input: file written: |"

if ! kill -0 "$pid" 2>/dev/null; then
  wait "$pid"
  echo "random-input: the program ended by itself (status $?)" >&2
  exit 1
fi
# The window manager's close while something is open, by the seed: the
# program dismisses menus and dialogs as by Cancel and quits within 10 s.
ending=$((seed % 4))
if ((ending > 0)); then
  answerDialogs
  geometry
  case "$ending" in
    1)
      # The Stage View (its STAGE button in either view) unless it is open.
      if [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -lt 2 ]; then
        if slim; then at 185 129; else at 1380 612; fi
        click "$px" "$py"
        sleep 3
      fi
      what="the Stage View"
      ;;
    2)
      # The Options menu, the zoom menu or the preset menu.
      pick=$((RANDOM % 3))
      if ((pick == 0)); then
        optionsMenu open
        what="the Options menu"
      else
        if ((pick == 1)); then
          if slim; then at 232 129; else at 1440 612; fi
          what="the zoom menu"
        else
          if slim; then at 120 75; else at 700 29; fi
          what="the preset menu"
        fi
        click "$px" "$py"
        sleep 1
      fi
      ;;
    3)
      # A preset's Save dialog, or the Audio/MIDI Settings.
      if ((RANDOM % 2)); then
        if slim; then at 242 75; else at 897 29; fi
        click "$px" "$py"
        what="the Save Preset dialog"
      else
        optionsMenu 1
        what="the Audio/MIDI Settings"
      fi
      # (The Stage View, enlarged, can cover the button.)
      waitForDialog || missed="no dialog open ($what did not open)"
      ;;
  esac
  import -window root "${log%.log}-at-close.png" 2>/dev/null || true
  echo "random-input: the window closed with ${missed:-$what open} ($(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l) windows shown)"
  wmctrl -i -c "$window" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    echo "random-input: the program did not quit within 10 s of its window's close with $what open" >&2
    import -window root "${log%.log}.png" 2>/dev/null || true
    kill "$pid"
    wait "$pid"
    exit 1
  fi
fi
# Menus and dialogs closed first, then the window manager's close; a few
# rounds, for a menu or dialog the last action left opening.
for _ in 1 2 3 4 5 6; do
  # A click on the bare desktop closes open menus; a dialog is answered.
  xdotool mousemove 2 2 mousedown 1
  sleep 0.09
  xdotool mouseup 1
  sleep 0.3
  answerDialogs
  # The program's other windows (the Stage View) by their title bar's X.
  for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
    [ "$w" != "$window" ] && wmctrl -i -c "$w" 2>/dev/null
  done
  sleep 0.5
  wmctrl -i -c "$window" 2>/dev/null
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break 2
    sleep 0.1
  done
done
if kill -0 "$pid" 2>/dev/null; then
  echo "random-input: the program did not quit after its window's close" >&2
  import -window root "${log%.log}.png" 2>/dev/null || true
  kill "$pid"
  wait "$pid"
  exit 1
fi
wait "$pid"
DRIVE

status=0
SCRATCH=$scratch SUPPRESSIONS=$here/tests/support K76_WINDOW_MANAGER=openbox \
  tests/support/own-display.sh bash "$scratch/drive.sh" "$program" "$seconds" "$seed" "$log" || status=$?

if grep -qE -f "$here/tests/support/failure-patterns.txt" "$log"; then
  echo "random-input: the program reported a fault (see $log):" >&2
  grep -E -A20 -f "$here/tests/support/failure-patterns.txt" "$log" | head -n 60 >&2
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "random-input: failed with status $status (see $log)" >&2
  exit "$status"
fi
echo "random-input: clean exit, no assertion, no leak, no sanitizer report"
