#!/usr/bin/env bash
# A user drags the bottom right corner of the standalone program's window to
# make it smaller: the editor follows at the content's aspect, and the FULL
# view's zoom is stored as the new scale (rounded to hundredths), so that the
# next opening has it. Run on a display of its own (tests/support/own-display.sh).
set -u
binary=$1
. "$(dirname "$0")/common.sh"

home=$(mktemp -d)
mkdir -p "$home/config/brindell"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="zoom.K-76" val="1.0"/>\n</PROPERTIES>\n' \
  >"$home/config/brindell/Window.settings"
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$binary" >/dev/null 2>&1 &
program=$!
finish() { k76_stop "$program"; }

# The window's corner and size once it has settled (the same over half a second).
geometry() {
  local now last= same=0
  for _ in $(seq 1 50); do
    sleep 0.25
    now=$(xwininfo -id "$window" 2>/dev/null |
      awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } /Width:/ { w = $2 } /Height:/ { h = $2 } END { print x, y, w, h }')
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && break
    else
      same=0
    fi
    last=$now
  done
  echo "$now"
}

window=
for _ in $(seq 1 300); do
  window=$(xdotool search --onlyvisible --name '^K-76$' 2>/dev/null | tail -n 1)
  [ -n "$window" ] && break
  sleep 0.05
done
if [ -z "$window" ]; then
  echo "the standalone showed no window" >&2
  finish
  rm -rf "$home"
  exit 1
fi
read -r x y w0 h0 < <(geometry)
# At zoom 1 the editor is 1488 x 632; the rest of the window is its frame,
# title bar and notice.
extra_w=$((w0 - 1488)) extra_h=$((h0 - 632))

# The drag, as a hand makes it: press in the corner of the window's border,
# move up and to the left in steps, let go.
corner_x=$((x + w0 - 2)) corner_y=$((y + h0 - 2))
xdotool mousemove "$corner_x" "$corner_y"
sleep 0.2
xdotool mousedown 1
for step in $(seq 1 12); do
  sleep 0.04
  xdotool mousemove $((corner_x - 25 * step)) $((corner_y - 8 * step))
done
sleep 0.3
xdotool mouseup 1
read -r _ _ w1 h1 < <(geometry)
finish
stored=$(grep -o 'name="zoom.K-76" val="[^"]*"' "$home/config/brindell/Window.settings" | sed 's/.*val="//; s/"$//')
rm -rf "$home"

editor_w=$((w1 - extra_w)) editor_h=$((h1 - extra_h))
echo "window ${w0}x${h0} before the drag and ${w1}x${h1} after it: the editor is ${editor_w}x${editor_h}, zoom stored '$stored'"
status=0
if [ "$w1" -ge "$w0" ] || [ "$h1" -ge "$h0" ]; then
  echo "the drag did not make the window smaller" >&2
  status=1
fi
# Within a pixel of 1488:632, one side derived from the other.
if ! awk -v w="$editor_w" -v h="$editor_h" 'BEGIN { a = 1488 / 632; d1 = w - h * a; d2 = h - w / a; if (d1 < 0) d1 = -d1; if (d2 < 0) d2 = -d2; exit !(d1 <= 1 || d2 <= 1) }'; then
  echo "the editor ${editor_w}x${editor_h} is off the aspect 1488:632" >&2
  status=1
fi
# The stored zoom is the editor's scale, rounded to hundredths.
if ! awk -v w="$editor_w" -v z="$stored" 'BEGIN { s = w / 1488; d = z - s; if (d < 0) d = -d; exit !(z != "" && z + 0 < 1 && d <= 0.005 + 1e-9) }'; then
  echo "the stored zoom '$stored' is not the editor's scale $editor_w / 1488" >&2
  status=1
fi
exit "$status"
