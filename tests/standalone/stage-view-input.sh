#!/usr/bin/env bash
# With the Stage View open and drawing, the standalone program still answers at
# once: the click on the editor's STAGE button opens the view within 2 seconds,
# and the close request on the main window (the window manager's close, or the
# close button of the program's own title bar) takes the window away within 2
# seconds and ends the program within 10; ten times in a row. Run on a display
# of its own (tests/support/own-display.sh).
set -u
binary=$1
. "$(dirname "$0")/common.sh"

now() { date +%s%N; }
ms_since() { echo $((($(now) - $1) / 1000000)); }

failures=0
for try in $(seq 1 10); do
  home=$(mktemp -d)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$binary" >"$home/log" 2>&1 &
  program=$!
  if ! k76_main_window; then
    echo "try $try: the program showed no window" >&2
    k76_stop "$program"
    exit 1
  fi
  sleep 2
  k76_editor_origin 1488

  # The STAGE button of the FULL view.
  start=$(now)
  k76_click_editor 1380 612
  opened=
  for _ in $(seq 1 300); do
    k76_find_window ' · Stage View$' >/dev/null && opened=$(ms_since "$start") && break
    sleep 0.02
  done
  if [ -z "$opened" ]; then
    echo "try $try: the click on STAGE opened no Stage View" >&2
    failures=$((failures + 1))
  elif [ "$opened" -gt 2000 ]; then
    echo "try $try: the Stage View opened $opened ms after the click" >&2
    failures=$((failures + 1))
  fi
  sleep 2 # the view draws meanwhile

  start=$(now)
  if [ -n "${K76_WINDOW_MANAGER:-}" ] && ((try % 2)); then
    how="the window manager's close"
    wmctrl -i -c "$k76_window"
  else
    how="the title bar's close button"
    k76_click_window -14 14
  fi
  gone=
  for _ in $(seq 1 500); do
    [ -n "$(k76_geometry "$k76_window")" ] || { gone=$(ms_since "$start"); break; }
    sleep 0.02
  done
  k76_wait_exit "$program" $((10 - $(ms_since "$start") / 1000))
  ended=$(ms_since "$start")
  if kill -0 "$program" 2>/dev/null; then
    echo "try $try: the program still ran 10 s after $how" >&2
    failures=$((failures + 1))
    k76_stop "$program"
  elif [ -z "$gone" ] || [ "$gone" -gt 2000 ]; then
    echo "try $try: the window went ${gone:-never} ms after $how" >&2
    failures=$((failures + 1))
  fi
  echo "try $try: Stage View opened after ${opened:-never} ms; $how: window gone after ${gone:-never} ms, program ended after $ended ms"
  rm -rf "$home"
done
exit $((failures > 0))
