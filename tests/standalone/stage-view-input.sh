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
press() {
  xdotool mousemove "$1" "$2" mousedown 1
  sleep 0.09
  xdotool mouseup 1
}

failures=0
for try in $(seq 1 10); do
  home=$(mktemp -d)
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$binary" >"$home/log" 2>&1 &
  program=$!
  window=
  for _ in $(seq 1 600); do
    window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n 1 || true)
    [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "try $try: the program showed no window" >&2
    kill -9 "$program" 2>/dev/null
    exit 1
  fi
  sleep 2
  eval "$(xdotool getwindowgeometry --shell "$window" 2>/dev/null)"
  wx=$X wy=$Y ww=$WIDTH wh=$HEIGHT

  # The STAGE button of the FULL view (1488 x 632 at 100 %, at the window's bottom).
  start=$(now)
  press $((wx + 1380 * ww / 1488)) $((wy + wh - 632 * ww / 1488 + 612 * ww / 1488))
  opened=
  for _ in $(seq 1 300); do
    [ "$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | wc -l)" -ge 2 ] && opened=$(ms_since "$start") && break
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
    wmctrl -i -c "$window"
  else
    how="the title bar's close button"
    press $((wx + ww - 14)) $((wy + 14))
  fi
  gone=
  for _ in $(seq 1 500); do
    xwininfo -id "$window" 2>/dev/null | grep -q 'IsViewable' || { gone=$(ms_since "$start"); break; }
    sleep 0.02
  done
  for _ in $(seq 1 500); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.02
  done
  ended=$(ms_since "$start")
  if kill -0 "$program" 2>/dev/null; then
    echo "try $try: the program still ran 10 s after $how" >&2
    failures=$((failures + 1))
    kill -9 "$program" 2>/dev/null
  elif [ -z "$gone" ] || [ "$gone" -gt 2000 ]; then
    echo "try $try: the window went ${gone:-never} ms after $how" >&2
    failures=$((failures + 1))
  fi
  wait "$program" 2>/dev/null
  echo "try $try: Stage View opened after ${opened:-never} ms; $how: window gone after ${gone:-never} ms, program ended after $ended ms"
  rm -rf "$home"
done
exit $((failures > 0))
