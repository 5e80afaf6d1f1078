#!/usr/bin/env bash
# Runs a test program on a virtual display of its own, as large as a common
# desktop screen, so that no window, pointer move or keyboard focus of a test
# running beside it reaches it. The X server picks a free display number
# itself (-displayfd), so any number of these can start at once.
set -u
folder=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
server=$!
for _ in $(seq 1 500); do
  [ -s "$folder/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.01
done
number=$(head -n 1 "$folder/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own-display: the virtual display did not start" >&2
  kill "$server" 2>/dev/null
  rm -rf "$folder"
  exit 1
fi
DISPLAY=":$number" "$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
rm -rf "$folder"
exit $status
