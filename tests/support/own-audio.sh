#!/usr/bin/env bash
# The audio setting every test program runs in, so that no test ever joins
# the machine's sound server or opens its sound card. own-display.sh sources
# it for every program it starts; a program that needs no display runs as
#   own-audio.sh [--jack] program [arguments]
# and with --jack the program finds a dummy JACK server of its own running
# under the test's server name, which ends with it.
#
# What it exports:
#   JACK_DEFAULT_SERVER   a JACK server name unique to this launch, which no
#                         desktop uses: no client of a test joins the user's
#                         server (JACK's, or PipeWire's JACK, under the
#                         default name). A test that needs JACK starts its own
#                         dummy server under this name (k76_own_jack_start).
#                         A name already set by an outer launcher is kept, so
#                         that a program started inside a test finds the
#                         test's own server.
#   JACK_NO_START_SERVER  no JACK client starts a server by itself.
#   PIPEWIRE_REMOTE       the same name: PipeWire's JACK and ALSA layers find
#                         no daemon either.
#   ALSA_CONFIG_PATH      tests/support/no-sound-card.conf, in place of the
#                         machine's ALSA configuration: it defines no device,
#                         so "default", "hw:N", "plughw:N" and every other
#                         name fail to open, and a device list is empty.
#
# Sourced, it also defines k76_own_jack_start and k76_own_jack_stop.

k76_audio_support=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$k76_audio_support/stop-process.sh"
case "${JACK_DEFAULT_SERVER:-}" in
  k76-test-*) ;;
  *) JACK_DEFAULT_SERVER=k76-test-$$ ;;
esac
export JACK_DEFAULT_SERVER
export JACK_NO_START_SERVER=1
export PIPEWIRE_REMOTE=$JACK_DEFAULT_SERVER
export ALSA_CONFIG_PATH=$k76_audio_support/no-sound-card.conf

k76_own_jack_pid=
k76_own_jack_log=
k76_own_jack_shared=

# What every JACK server and client of the machine shares in /dev/shm: the
# registry and the metadata database.
k76_shared_jack_files() { find /dev/shm -maxdepth 1 \( -name 'jack-*' -o -name 'jack_db-*' \) -printf '%f\n' 2>/dev/null | sort; }

# Starts a dummy JACK server (no sound card, 48 kHz, 256-sample periods)
# under the test's server name and waits until it takes clients.
k76_own_jack_start() {
  if ! command -v jackd >/dev/null; then
    echo "own-audio: jackd is missing (scripts/setup.sh installs jackd2)" >&2
    return 1
  fi
  k76_own_jack_log=$(mktemp)
  k76_own_jack_shared=$(k76_shared_jack_files)
  jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 >"$k76_own_jack_log" 2>&1 &
  k76_own_jack_pid=$!
  if ! jack_wait -s "$JACK_DEFAULT_SERVER" -w -t 10 >/dev/null 2>&1; then
    echo "own-audio: the dummy JACK server '$JACK_DEFAULT_SERVER' did not start:" >&2
    cat "$k76_own_jack_log" >&2
    k76_own_jack_stop
    return 1
  fi
}

# Ends the server k76_own_jack_start started and removes what it leaves in
# /dev/shm: its own files, and the ones all servers share when this server
# made them and no other server runs.
k76_own_jack_stop() {
  if [ -n "$k76_own_jack_pid" ]; then
    k76_stop "$k76_own_jack_pid"
    rm -f /dev/shm/jack_"$JACK_DEFAULT_SERVER"_* /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_*
    if [ -z "$(find /dev/shm -maxdepth 1 -name 'jack_sem.*' 2>/dev/null)" ]; then
      k76_shared_jack_files | comm -13 <(echo "$k76_own_jack_shared") - |
        while read -r f; do rm -rf "/dev/shm/${f:?}"; done
    fi
  fi
  [ -n "$k76_own_jack_log" ] && rm -f "$k76_own_jack_log"
  k76_own_jack_pid= k76_own_jack_log= k76_own_jack_shared=
  return 0
}

# Run as a command: the program in that setting.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  set -u
  if [ "${1:-}" = --jack ]; then
    shift
    k76_own_jack_start || exit 1
    "$@"
    status=$?
    k76_own_jack_stop
    exit $status
  fi
  exec "$@"
fi
