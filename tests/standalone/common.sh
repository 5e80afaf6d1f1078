# Shared by the standalone program's test scripts (sourced).

# Asked for a window manager (K76_WINDOW_MANAGER): one must really run.
if [ -n "${K76_WINDOW_MANAGER:-}" ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "a window manager was asked for but none runs" >&2
  exit 1
fi

# What a run of the program must never print: a JUCE assertion, JUCE's leak
# detector, a sanitizer report (one extended regex a line, for grep -f).
k76_fault_patterns=$(cd "$(dirname "${BASH_SOURCE[0]}")/../support" && pwd)/failure-patterns.txt

# k76_stop PID: stops the program if it still runs, asked first, then killed.
. "$(dirname "${BASH_SOURCE[0]}")/../support/stop-process.sh"

# The window's absolute corner and size: "x y width height" (nothing while
# it is not shown).
k76_geometry() {
  xwininfo -id "$1" 2>/dev/null | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 }
    /Width:/ { w = $2 } /Height:/ { h = $2 } /IsViewable/ { v = 1 } END { if (v) print x, y, w, h }'
}

# A shown window whose name matches the pattern (the last one made), or
# nothing.
k76_find_window() {
  local candidate found=
  for candidate in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
    [ -n "$(k76_geometry "$candidate")" ] && found=$candidate
  done
  [ -n "$found" ] && echo "$found"
}

# Waits up to the given seconds (default 10) for such a window; prints it.
k76_wait_window() {
  local _ found
  for _ in $(seq 1 $((${2:-10} * 20))); do
    found=$(k76_find_window "$1") && { echo "$found"; return 0; }
    sleep 0.05
  done
  return 1
}

# The program's main window once it has settled: the same place and size
# over half a second (and, under a window manager, framed), however long a
# loaded machine takes. Sets k76_window; false when none showed in 15 s.
k76_main_window() {
  local last= same=0 now framed found
  k76_window=$(k76_wait_window '^K-76$' 15) || return 1
  for _ in $(seq 1 120); do
    sleep 0.25
    # The framework can still make its window anew.
    found=$(k76_find_window '^K-76$') && k76_window=$found
    now="$k76_window $(k76_geometry "$k76_window")"
    framed=1
    [ -n "${K76_WINDOW_MANAGER:-}" ] && ! xprop -id "$k76_window" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '=' && framed=
    if [ -n "$(k76_geometry "$k76_window")" ] && [ -n "$framed" ] && [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && return 0
    else
      same=0
    fi
    last=$now
  done
  return 0
}

# A click as a hand gives it: pressed for about 90 ms.
k76_click() {
  xdotool mousemove "$1" "$2" mousedown 1 sleep 0.09 mouseup 1
}

# Sets k76_left and k76_top, the editor's top-left corner on the screen, and
# k76_scale (the zoom in percent): the editor fills the main window's width
# inside its frame and sits at its bottom. Its natural width is 1488 in the
# FULL view, 1420 in the SLIM view.
k76_editor_origin() {
  local x y w h natural=${1:-1488}
  read -r x y w h < <(k76_geometry "$k76_window")
  local frame=4
  k76_left=$((x + frame))
  k76_scale=$(((w - 2 * frame) * 100 / natural))
  local natural_h=632
  [ "$natural" = 1420 ] && natural_h=150
  k76_top=$((y + h - frame - natural_h * k76_scale / 100))
}

# A click at a point of the editor given in its own pixels at 100 %.
k76_click_editor() {
  k76_click $((k76_left + $1 * k76_scale / 100)) $((k76_top + $2 * k76_scale / 100))
}

# A click at a point of the main window (JUCE's title bar, the notice).
k76_click_window() {
  local x y w h
  read -r x y w h < <(k76_geometry "$k76_window")
  if [ "$1" -lt 0 ]; then
    k76_click $((x + w + $1)) $((y + $2))
  else
    k76_click $((x + $1)) $((y + $2))
  fi
}

# Waits up to the given seconds for the program to end and sets k76_status
# to its exit status; false when it still runs.
k76_wait_exit() {
  local pid=$1 _
  for _ in $(seq 1 $(($2 * 20))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      k76_status=$?
      return 0
    fi
    sleep 0.05
  done
  return 1
}
