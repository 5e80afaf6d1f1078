#!/usr/bin/env bash
# Starts the standalone program as a user does on a desktop with no sound
# server and no sound card: it must open its window and keep running. Run on
# a display of its own (tests/support/own-display.sh). A picture of the
# window goes to the folder given as the second argument.
set -u
binary=$1
. "$(dirname "$0")/common.sh"
pictures=${2:-}
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data"

"$binary" >"$home/output.log" 2>&1 &
program=$!
window=
for _ in $(seq 1 300); do
  # The shown window: JUCE makes its first one again before it shows it,
  # and the first one can still be found by its name.
  window=$(xdotool search --onlyvisible --name '^K-76$' 2>/dev/null | tail -n 1)
  [ -n "$window" ] && break
  kill -0 "$program" 2>/dev/null || break
  sleep 0.05
done
# Give it the time a person takes to look at it.
sleep 2
running=0
kill -0 "$program" 2>/dev/null && running=1

if [ -n "$window" ] && [ -n "$pictures" ] && [ "$running" = 1 ]; then
  prefix=bare
  [ -n "${K76_WINDOW_MANAGER:-}" ] && prefix=wm
  import -window "$window" "$pictures/$prefix-standalone-no-device.png" 2>/dev/null || true
fi

k76_stop "$program"

status=0
if [ -z "$window" ]; then
  echo "the standalone opened no window named K-76" >&2
  status=1
elif [ "$running" != 1 ]; then
  echo "the standalone ended by itself" >&2
  status=1
fi
if [ "$status" != 0 ]; then
  cat "$home/output.log" >&2
fi
rm -rf "$home"
exit "$status"
