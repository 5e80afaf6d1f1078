#!/usr/bin/env bash
# Opens the standalone program with stored zooms, as a user who chose them
# last time, and checks that the editor inside its window gets the zoomed
# size exactly: the window's growth over the same view at zoom 1 plus the
# view's natural size. Run on a display of its own (tests/support/own-display.sh).
set -u
binary=$1
# Asked for a window manager (K76_WINDOW_MANAGER): one must really run.
if [ -n "${K76_WINDOW_MANAGER:-}" ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
  echo "a window manager was asked for but none runs" >&2
  exit 1
fi

# The window's width and height for a view ("" or " Slim") at a stored zoom.
window_size() {
  local suffix=$1 zoom=$2 slim=$3 home program window=
  home=$(mktemp -d)
  mkdir -p "$home/config/brindell"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="zoom.K-76%s" val="%s"/>\n  <VALUE name="slimView.K-76" val="%s"/>\n</PROPERTIES>\n' \
    "$suffix" "$zoom" "$slim" >"$home/config/brindell/Window.settings"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$binary" >/dev/null 2>&1 &
  program=$!
  for _ in $(seq 1 300); do
    window=$(xdotool search --name '^K-76$' 2>/dev/null | tail -n 1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  if [ -n "$window" ]; then
    # The size once it has settled: the same over half a second, after the
    # window manager and the program have both had their say.
    local size last= same=0
    for _ in $(seq 1 50); do
      sleep 0.25
      size=$(xwininfo -id "$window" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w, h }')
      if [ "$size" = "$last" ]; then
        same=$((same + 1))
        [ "$same" -ge 3 ] && break
      else
        same=0
      fi
      last=$size
    done
    echo "$size"
  fi
  kill "$program" 2>/dev/null
  for _ in $(seq 1 60); do
    kill -0 "$program" 2>/dev/null || break
    sleep 0.05
  done
  kill -9 "$program" 2>/dev/null
  wait "$program" 2>/dev/null
  rm -rf "$home"
}

status=0
# view suffix, slim flag, natural size, zoom, the editor's size at that zoom
while read -r name suffix slim natural_w natural_h zoom want_w want_h; do
  [ "$suffix" = "-" ] && suffix=""
  [ "$suffix" = "Slim" ] && suffix=" Slim"
  read -r base_w base_h < <(window_size "$suffix" 1.0 "$slim")
  read -r zoomed_w zoomed_h < <(window_size "$suffix" "$zoom" "$slim")
  if [ -z "${base_w:-}" ] || [ -z "${zoomed_w:-}" ]; then
    echo "$name: the standalone opened no window" >&2
    status=1
    continue
  fi
  echo "$name: windows ${base_w}x${base_h} at 1 and ${zoomed_w}x${zoomed_h} at $zoom" >&2
  got_w=$((zoomed_w - base_w + natural_w))
  got_h=$((zoomed_h - base_h + natural_h))
  if [ "$got_w" != "$want_w" ] || [ "$got_h" != "$want_h" ]; then
    echo "$name at $zoom: the editor is ${got_w}x${got_h}, not ${want_w}x${want_h}" >&2
    status=1
  else
    echo "$name at $zoom: ${got_w}x${got_h}"
  fi
done <<'CASES'
FULL - 0 1488 632 1.2 1786 758
SLIM Slim 1 1420 150 0.75 1065 112
FULL - 0 1488 632 0.9 1339 569
CASES
exit "$status"
