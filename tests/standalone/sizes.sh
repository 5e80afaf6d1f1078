#!/usr/bin/env bash
# Opens the standalone program with stored zooms, as a user who chose them
# last time, and checks that the editor inside its window gets the zoomed
# size exactly: the window's growth over the same view at zoom 1 plus the
# view's natural size. Run on a display of its own (tests/support/own-display.sh).
set -u
binary=$1
. "$(dirname "$0")/common.sh"

# The window's width and height for a view ("" or " Slim") at a stored zoom.
window_size() {
  local suffix=$1 zoom=$2 slim=$3 home program window= size=
  home=$(mktemp -d)
  mkdir -p "$home/config/brindell"
  printf '<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="zoom.K-76%s" val="%s"/>\n  <VALUE name="slimView.K-76" val="%s"/>\n</PROPERTIES>\n' \
    "$suffix" "$zoom" "$slim" >"$home/config/brindell/Window.settings"
  HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" "$binary" >/dev/null 2>"${K76_STANDALONE_LOG:-/dev/null}" &
  program=$!
  for _ in $(seq 1 300); do
    # The shown window: JUCE makes its first one again, with the title bar's
    # buttons, before it shows it, and the first one can still be found here.
    window=$(xdotool search --onlyvisible --name '^K-76$' 2>/dev/null | tail -n 1)
    [ -n "$window" ] && break
    sleep 0.05
  done
  if [ -n "$window" ]; then
    # The size once it has settled: the same over half a second, after the
    # window manager and the program have both had their say.
    local last= same=0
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
    if [ -z "${size// /}" ]; then
      kill -0 "$program" 2>/dev/null && echo "window $window went away; the standalone still runs" >&2
      kill -0 "$program" 2>/dev/null || { wait "$program"; echo "the standalone ended with status $? after it showed window $window" >&2; }
      size=
    fi
  elif kill -0 "$program" 2>/dev/null; then
    echo "the standalone runs but shows no window after 15 s" >&2
  else
    wait "$program"
    echo "the standalone ended with status $? before it showed a window" >&2
  fi
  k76_stop "$program"
  # Opening the window is no resize by the user: the stored zoom stays.
  local stored
  stored=$(grep -o "name=\"zoom.K-76$suffix\" val=\"[^\"]*\"" "$home/config/brindell/Window.settings" | sed 's/.*val="//; s/"$//')
  if [ "$stored" != "$zoom" ]; then
    echo "zoom.K-76$suffix was $zoom before the standalone opened and is '$stored' after" >&2
    size="changed zoom"
  fi
  rm -rf "$home"
  [ -n "$window" ] && echo "$size"
}

status=0
# view suffix, slim flag, natural size, zoom, the editor's size at that zoom
while read -r name suffix slim natural_w natural_h zoom want_w want_h; do
  [ "$suffix" = "-" ] && suffix=""
  [ "$suffix" = "Slim" ] && suffix=" Slim"
  read -r base_w base_h < <(window_size "$suffix" 1.0 "$slim")
  read -r zoomed_w zoomed_h < <(window_size "$suffix" "$zoom" "$slim")
  if [ "${base_w:-}" = "changed" ] || [ "${zoomed_w:-}" = "changed" ]; then
    echo "$name: opening the standalone changed the stored zoom" >&2
    status=1
    continue
  fi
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
