#!/usr/bin/env bash
# Closes the standalone program's main window while a menu, a dialog or
# another window of it is open, as a person leaves it, and checks that it
# quits cleanly: within 10 s, status 0, no JUCE assertion, no leaked object,
# no sanitizer report, and its settings and preset files as they were before
# the close (a dialog open at the close is dismissed as by its Cancel).
#   quits.sh program state [wm|button] [pictures folder]
# wm closes the window as the window manager's close does, button clicks the
# close button of JUCE's title bar. The state is reached twice in a home of
# its own: the first run leaves the files that state's close writes (the
# program's state, the window's place, the views), the second checks them.
# Run on a display of its own (tests/support/own-display.sh).
set -u
binary=$1
state=$2
close=${3:-wm}
pictures=${4:-}
. "$(dirname "$0")/common.sh"
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
presets="$XDG_CONFIG_HOME/Norvale/K-76/Presets"
# For the sanitizer build: leaks reported at exit, with full stacks for the
# suppression that recognises JUCE's own leak.
suppressions=$(cd "$(dirname "$0")/../support" && pwd)
export ASAN_OPTIONS=detect_leaks=1:fast_unwind_on_malloc=0${ASAN_OPTIONS:+:$ASAN_OPTIONS}
export UBSAN_OPTIONS=print_stacktrace=1:suppressions=$suppressions/ubsan.supp${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}
export LSAN_OPTIONS=suppressions=$suppressions/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}
program=

finish() {
  if [ "$1" != 0 ] && [ -n "$pictures" ]; then
    import -window root "$pictures/failed-standalone-quit-$state-$close.png" 2>/dev/null || true
  fi
  [ -n "$program" ] && k76_stop "$program"
  if [ "$1" != 0 ]; then
    echo "$state ($close): $2" >&2
    for log in "$home"/run-*.log; do
      [ -f "$log" ] || continue
      echo "--- $(basename "$log")" >&2
      grep -vE 'jack|Jack|JACK' "$log" | tail -n 80 >&2
    done
  fi
  rm -rf "$home"
  exit "$1"
}

# The program's windows now shown.
windows() { xdotool search --onlyvisible --pid "$program" 2>/dev/null | sort; }

# Waits until a window of the program shows that was not among the given
# ones (a menu has no name to look for).
wait_new_window() {
  local before=$1 _
  for _ in $(seq 1 200); do
    [ -n "$(comm -13 <(echo "$before") <(windows))" ] && return 0
    sleep 0.05
  done
  return 1
}

slim_view() {
  local x y w h
  read -r x y w h < <(k76_geometry "$k76_window")
  ((w > 5 * (h - 64)))
}

origin() {
  if slim_view; then k76_editor_origin 1420; else k76_editor_origin 1488; fi
}

# JUCE's Options menu, at the left of its title bar; with a number, a click
# on that item: 1 "Audio/MIDI Settings...", 2 "Save current state...",
# 3 "Load a saved state..." (their distances from the menu's top).
options_menu() {
  local before menu x y w h
  local wx wy ww wh
  before=$(windows)
  # The button opens its menu on the press, under the pointer: a release
  # over the menu's first item after a while chooses that item. A quick
  # click, as of a person who knows the button.
  read -r wx wy ww wh < <(k76_geometry "$k76_window")
  xdotool mousemove $((wx + 37)) $((wy + 15)) click 1
  wait_new_window "$before" || finish 1 "the Options menu did not open"
  sleep 0.3
  if [ -n "${1:-}" ]; then
    menu=$(comm -13 <(echo "$before") <(windows) | tail -n 1)
    read -r x y w h < <(k76_geometry "$menu")
    local offsets=(0 12 44 66)
    xdotool mousemove $((x + w / 2)) $((y + offsets[$1] + 6))
    sleep 0.2
    k76_click $((x + w / 2)) $((y + offsets[$1]))
  fi
}

# The editor's buttons at 100 % (FULL view): the preset bar's name and Save
# buttons at the top, the view buttons and the zoom menu at the bottom right.
preset_menu() {
  local before
  before=$(windows)
  origin
  k76_click_editor 700 29
  wait_new_window "$before" || finish 1 "the preset menu did not open"
  sleep 0.3
}

save_dialog() {
  origin
  k76_click_editor 897 29
  dialog=$(k76_wait_window '^Save Preset$' 15) || finish 1 "no Save Preset dialog opened"
  # It gets the keyboard by itself; a loaded window manager may take a while.
  for _ in $(seq 1 100); do
    [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ] && break
    sleep 0.05
  done
  sleep 0.25
}

# A preset of the user's own, loaded: saved in the first run, restored with
# the program's state in the second.
user_preset() {
  [ -f "$presets/Take 1.tspreset" ] && return 0
  save_dialog
  xdotool type --delay 40 "Take 1"
  xdotool key Return
  for _ in $(seq 1 200); do
    [ -f "$presets/Take 1.tspreset" ] && break
    sleep 0.05
  done
  [ -f "$presets/Take 1.tspreset" ] || finish 1 "the preset \"Take 1\" was not saved"
  # Its dialog gone, and the bar's next tick past.
  for _ in $(seq 1 100); do
    k76_find_window '^Save Preset$' >/dev/null || break
    sleep 0.05
  done
  sleep 0.5
}

stage_view() {
  origin
  k76_click_editor 1380 612
  k76_wait_window ' · Stage View$' 15 >/dev/null || finish 1 "the Stage View did not open"
  sleep 1
}

# Reaches the state as a person does.
reach() {
  case "$state" in
    options-menu) options_menu ;;
    settings)
      options_menu 1
      k76_wait_window '^Audio/MIDI Settings$' 15 >/dev/null || finish 1 "the Audio/MIDI Settings did not open"
      ;;
    settings-chosen)
      # The window closed at once after the menu item was chosen, before the
      # dialog has opened.
      options_menu 1
      ;;
    settings-notice)
      # The muted-input notice's "Settings..." button, below the title bar.
      k76_click_window -47 44
      k76_wait_window '^Audio/MIDI Settings$' 15 >/dev/null || finish 1 "the Audio/MIDI Settings did not open"
      ;;
    save-state)
      options_menu 2
      k76_wait_window '^Save current state$' 15 >/dev/null || finish 1 "the state file's Save dialog did not open"
      ;;
    load-state)
      options_menu 3
      k76_wait_window '^Load a saved state$' 15 >/dev/null || finish 1 "the state file's Load dialog did not open"
      ;;
    zoom-menu)
      local before
      before=$(windows)
      origin
      k76_click_editor 1440 612
      wait_new_window "$before" || finish 1 "the zoom menu did not open"
      ;;
    preset-menu) preset_menu ;;
    save-dialog) save_dialog ;;
    rename-dialog)
      user_preset
      # "Rename..." is the third item from the bottom.
      preset_menu
      xdotool key Up Up Up Return
      k76_wait_window '^Rename Preset$' 15 >/dev/null || finish 1 "no Rename Preset dialog opened"
      ;;
    delete-question)
      user_preset
      preset_menu
      xdotool key Up Up Return
      k76_wait_window '^Delete Preset$' 15 >/dev/null || finish 1 "no Delete Preset question opened"
      ;;
    replace-question)
      # Saving under the loaded preset's name, which the dialog holds.
      user_preset
      save_dialog
      xdotool key Return
      k76_wait_window '^Replace Preset$' 15 >/dev/null || finish 1 "no Replace Preset question opened"
      ;;
    stage-view) stage_view ;;
    stage-view-save-dialog)
      stage_view
      save_dialog
      ;;
    slim-popup)
      if ! slim_view; then
        origin
        k76_click_editor 1328 612
        for _ in $(seq 1 200); do
          slim_view && break
          sleep 0.05
        done
        slim_view || finish 1 "the SLIM view did not open"
        sleep 1
      fi
      # A press on the INPUT tile's header.
      k76_editor_origin 1420
      k76_click_editor 330 27
      k76_wait_window '^INPUT · K-76$' 15 >/dev/null || finish 1 "the SLIM popup did not open"
      sleep 0.5
      ;;
    *) finish 2 "unknown state" ;;
  esac
}

# Every file the program keeps in its home, with its checksum.
files() {
  (cd "$home" && find . -type f ! -name 'run-*.log' ! -path './.cache/*' -print0 | sort -z | xargs -0 -r sha256sum)
}

# One run: start, reach the state, close; sets the run's status text.
run() {
  local log=$home/run-$1.log status before after began took
  "$binary" >"$log" 2>&1 &
  program=$!
  k76_main_window || finish 1 "run $1: the program showed no window"
  # Settings written a few seconds after a change (the audio setup the
  # program found) are on the disk before the state is reached.
  [ "$1" = 2 ] && sleep 3.5
  reach
  if [ "$1" = 2 ] && [ "$state" != settings-chosen ]; then
    if [ -n "$pictures" ]; then
      local prefix=bare
      [ -n "${K76_WINDOW_MANAGER:-}" ] && prefix=wm
      import -window root "$pictures/$prefix-standalone-quit-$state-$close.png" 2>/dev/null || true
    fi
  fi
  before=$(files)
  kill -0 "$program" 2>/dev/null || finish 1 "run $1: the program ended before its window was closed"
  began=$(date +%s%N)
  case "$close" in
    wm) wmctrl -i -c "$k76_window" ;;
    # The close button at the right end of JUCE's title bar.
    button) k76_click_window -21 16 ;;
    *) finish 2 "unknown close '$close'" ;;
  esac
  if ! k76_wait_exit "$program" 10; then
    # Where it stands, for whoever reads the failure.
    if command -v gdb >/dev/null; then
      timeout 60 gdb -p "$program" -batch -ex "thread apply all bt 12" 2>/dev/null | grep -E '^(Thread|#)' | head -n 70 >>"$log"
    fi
    finish 1 "run $1: still running 10 s after the close"
  fi
  status=$k76_status
  took=$((($(date +%s%N) - began) / 1000000))
  program=
  echo "run $1: quit in $took ms, status $status"
  [ "$status" = 0 ] || finish 1 "run $1: exit status $status"
  if grep -qE -f "$k76_fault_patterns" "$log"; then
    finish 1 "run $1: the program reported a fault"
  fi
  after=$(files)
  if [ "$1" = 2 ] && [ "$before" != "$after" ]; then
    finish 1 "run $1: the files changed at the close:
$(diff <(echo "$before") <(echo "$after"))"
  fi
}

run 1
run 2
finish 0 ""
