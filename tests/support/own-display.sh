#!/usr/bin/env bash
# Runs a test program on a virtual display of its own, as large as a common
# desktop screen, so that no window, pointer move or keyboard focus of a test
# running beside it reaches it. The X server picks a free display number
# itself (-displayfd), so any number of these can start at once.
#
# With K76_WINDOW_MANAGER=openbox the display also gets a window manager, as
# users run the product: title bars, frame extents, placement and focus
# hand-over. The program starts once the window manager has taken the screen.
#
# The program also runs in the tests' own audio setting (own-audio.sh): a
# JACK server name of its own and an ALSA configuration with no device, so
# that it never joins the machine's sound server or opens its sound card.
set -u
. "$(dirname "${BASH_SOURCE[0]}")/own-audio.sh"
folder=$(mktemp -d)
# JUCE draws its windows through MIT-SHM images, shared memory segments it
# removes only when an image is deleted: a program that ends with windows
# still open, or is killed, leaves them behind for good. The segments this
# run left unattached are removed when it ends.
ipcs -m 2>/dev/null | awk 'NR > 3 { print $2 }' | sort >"$folder/segments-before"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$folder/display" 2>/dev/null &
server=$!
manager=
finish() {
  [ -n "$manager" ] && kill "$manager" 2>/dev/null && wait "$manager" 2>/dev/null
  kill "$server" 2>/dev/null
  wait "$server" 2>/dev/null
  ipcs -m 2>/dev/null | awk 'NR > 3 && $6 == 0 { print $2 }' | sort | comm -13 "$folder/segments-before" - |
    while read -r segment; do ipcrm -m "$segment" 2>/dev/null; done
  rm -rf "$folder"
}
for _ in $(seq 1 500); do
  [ -s "$folder/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.01
done
number=$(head -n 1 "$folder/display" 2>/dev/null)
if [ -z "$number" ]; then
  echo "own-display: the virtual display did not start" >&2
  finish
  exit 1
fi
export DISPLAY=":$number"

case "${K76_WINDOW_MANAGER:-}" in
  "") ;;
  openbox)
    # A window manager announces itself on the root window. Under a heavy
    # load openbox now and then fails to open a display that has just
    # started: it gets a few more tries.
    ready=
    for _ in 1 2 3 4 5; do
      openbox --sm-disable >"$folder/openbox.log" 2>&1 &
      manager=$!
      for _ in $(seq 1 1000); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
          ready=1
          break
        fi
        kill -0 "$manager" 2>/dev/null || break
        sleep 0.01
      done
      [ -n "$ready" ] && break
      kill "$manager" 2>/dev/null
      wait "$manager" 2>/dev/null
      manager=
      sleep 0.2
    done
    if [ -z "$ready" ]; then
      echo "own-display: openbox did not start" >&2
      cat "$folder/openbox.log" >&2
      finish
      exit 1
    fi
    ;;
  *)
    echo "own-display: unknown window manager '$K76_WINDOW_MANAGER'" >&2
    finish
    exit 1
    ;;
esac

"$@"
status=$?
finish
exit $status
