#!/usr/bin/env bash
# The standalone program's Save dialog as a person uses it: a real click on
# the preset bar's Save button, then typing a new name at once over the
# selected one and Return, with real keys through the X server. Run on a
# display of its own (tests/support/own-display.sh). A picture of the dialog
# with the typed name goes to the folder given as the second argument.
set -u
binary=$1
. "$(dirname "$0")/common.sh"
pictures=${2:-}
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"
presets="$XDG_CONFIG_HOME/Norvale/K-76/Presets"

"$binary" >"$home/output.log" 2>&1 &
program=$!

finish() {
  k76_stop "$program"
  if [ "$1" != 0 ]; then
    echo "$2" >&2
    cat "$home/output.log" >&2
  fi
  rm -rf "$home"
  exit "$1"
}

k76_main_window || finish 1 "the standalone opened no window"
window=$k76_window
# The editor (1488 x 632 at zoom 1) sits at the bottom of the window, with
# the same frame left, right and below it. Its preset bar (330 x 28) stands
# centred in the header at y 15; the Save button is its last 32 pixels. A
# click the loaded program did not take (no dialog after some seconds) is
# given again, as a person would, at the window's place then.
dialog=
clicks=
for _ in 1 2 3; do
  found=$(xdotool search --onlyvisible --name '^K-76$' 2>/dev/null | tail -n 1)
  [ -n "$found" ] && window=$found
  read -r x y w h < <(k76_geometry "$window")
  frame=$(((w - 1488) / 2))
  left=$((x + frame))
  top=$((y + h - frame - 632))
  clicks="$clicks ($((left + (1488 - 350) / 2 + 10 + 330 - 16)), $((top + 15 + 14)) in $x $y $w $h)"
  xdotool mousemove $((left + (1488 - 350) / 2 + 10 + 330 - 16)) $((top + 15 + 14)) mousedown 1 sleep 0.09 mouseup 1
  for _ in $(seq 1 100); do
    for candidate in $(xdotool search --onlyvisible --name '^Save Preset$' 2>/dev/null); do
      [ -n "$(k76_geometry "$candidate")" ] && dialog=$candidate
    done
    [ -n "$dialog" ] && break
    sleep 0.05
  done
  [ -n "$dialog" ] && break
done
[ -n "$dialog" ] || finish 1 "no Save Preset dialog opened after clicks at$clicks"

# It gets the keyboard by itself; a loaded window manager may take a while
# to hand it over. (Without one, the X server may report the focus as
# following the pointer: the typing below decides.)
for _ in $(seq 1 300); do
  [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ] && break
  sleep 0.05
done
# As soon as a person sees the selected name: no click into the field first.
sleep 0.25
xdotool type --delay 40 "Take 7"
sleep 0.2
if [ -n "$pictures" ]; then
  prefix=bare
  [ -n "${K76_WINDOW_MANAGER:-}" ] && prefix=wm
  import -window "$dialog" "$pictures/$prefix-standalone-preset-save-typed.png" 2>/dev/null || true
fi
xdotool key Return

for _ in $(seq 1 300); do
  [ -f "$presets/Take 7.tspreset" ] && break
  sleep 0.05
done
[ -f "$presets/Take 7.tspreset" ] || finish 1 "no preset \"Take 7\" was saved (found: $(ls "$presets" 2>/dev/null | tr '\n' ' '))"
[ -e "$presets/Default.tspreset" ] && finish 1 "the old name was saved as well"
finish 0 ""
