#!/usr/bin/env bash
# With a JACK server running under the default name, as JACK or PipeWire's
# JACK runs on many desktops, the standalone tests pass and none of their
# programs joins that server: a JACK client of ours (jack_client_watcher)
# logs every client that joins it the whole time. Then a standalone started
# without the tests' audio setting must join it, or this test could not see
# a program that does.
#   default-jack-server.sh ctest tests-folder standalone watcher
# The tests folder holds the standalone tests once more (their pictures in a
# folder of their own); the two Stage View input tests are left out, for
# time: they open the audio devices as the others do.
#
# It all runs in private mount, IPC and process namespaces, never beside the
# developer's own audio: jackd2 keeps its server sockets, shared memory and
# semaphores in /dev/shm and guards its registry with a System V semaphore,
# so a fresh /dev/shm and IPC namespace give the server started here a world
# of its own, where no client finds a server of the machine's. The sound
# cards (/dev/snd) and the user's runtime folder (XDG_RUNTIME_DIR, where
# PipeWire and PulseAudio have their sockets) are hidden too. When no such
# namespace can be made (a user whose system allows no user namespaces), or
# the JACK library is PipeWire's, the test is skipped with the reason.
set -u
ctest=$1 tests=$2 binary=$3 watcher=$4
here=$(cd "$(dirname "$0")" && pwd)
support=$(cd "$here/../support" && pwd)

if [ -z "${K76_PRIVATE_AUDIO_WORLD:-}" ]; then
  for tool in jackd jack_wait unshare; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/setup.sh installs jackd2)" >&2; exit 1; }
  done
  if ldd "$watcher" 2>/dev/null | grep 'libjack' | grep -q pipewire; then
    echo "skipped: the JACK library here is PipeWire's, which a jackd2 server started in a namespace cannot serve"
    exit 77
  fi
  options=(--mount --ipc --pid --fork --kill-child --mount-proc)
  [ "$(id -u)" -ne 0 ] && options+=(--map-root-user)
  if ! why=$(unshare "${options[@]}" sh -c 'mount -t tmpfs k76-probe /dev/shm' 2>&1); then
    echo "skipped: no private namespace can be made here (unshare ${options[*]}: $why)"
    echo "skipped: so this test starts no JACK server beside the machine's own"
    exit 77
  fi
  K76_PRIVATE_AUDIO_WORLD=1 exec unshare "${options[@]}" bash "$0" "$@"
fi

# Inside the namespaces: nothing mounted here is seen outside, and every
# process started here ends with this script.
mount -t tmpfs k76-shm /dev/shm || exit 1
[ -d /dev/snd ] && { mount -t tmpfs k76-no-sound-cards /dev/snd || exit 1; }
if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -d "$XDG_RUNTIME_DIR" ]; then
  mount -t tmpfs k76-runtime "$XDG_RUNTIME_DIR" || exit 1
fi
# As a desktop's shell has it: no audio setting of the tests' in the
# environment, so a test program started without its launcher would join
# the default server.
unset JACK_DEFAULT_SERVER JACK_NO_START_SERVER PIPEWIRE_REMOTE ALSA_CONFIG_PATH DISPLAY

scratch=$(mktemp -d)
server= watching=
finish() {
  [ -n "$watching" ] && kill "$watching" 2>/dev/null && wait "$watching" 2>/dev/null
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$scratch"
  exit "$1"
}
fail() {
  echo "$1" >&2
  shift
  for log in "$@"; do
    [ -s "$log" ] && { echo "--- $(basename "$log")" >&2; cat "$log" >&2; }
  done
  finish 1
}

jackd --no-realtime -n default -d dummy -r 48000 -p 1024 >"$scratch/jackd.log" 2>&1 &
server=$!
jack_wait -s default -w -t 10 >/dev/null 2>&1 || fail "the dummy JACK server under the default name did not start" "$scratch/jackd.log"

"$watcher" >"$scratch/clients.log" 2>"$scratch/watcher.log" &
watching=$!
for _ in $(seq 1 100); do
  grep -q '^ready' "$scratch/clients.log" && break
  kill -0 "$watching" 2>/dev/null || break
  sleep 0.1
done
grep -q '^ready' "$scratch/clients.log" || fail "the watcher did not join the default server" "$scratch/clients.log" "$scratch/watcher.log"
own=$(sed -n 's/^ready //p' "$scratch/clients.log")
# The clients that joined in the log's lines given (sed's "first,last"),
# but the watcher itself.
joined() { sed -n "$1s/^joined //p" "$scratch/clients.log" | grep -vxF "$own"; }

# The standalone tests, three at a time.
started=$(date +%s)
"$ctest" --test-dir "$tests" -j 3 -E 'StandaloneAnswersWhileTheStageViewRuns' --output-on-failure --no-tests=error \
  >"$scratch/tests.log" 2>&1
tests_status=$?
seconds=$(($(date +%s) - started))
# A late notice of a program that has already ended.
sleep 1
lines=$(wc -l <"$scratch/clients.log")
summary=$(grep -E 'tests passed' "$scratch/tests.log" | tail -n 1)
echo "with a JACK server under the default name, in $seconds s: ${summary:-no summary}"
intruders=$(joined "1,$lines" | sort | uniq -c | awk '{ printf "%s%s (%d times)", NR > 1 ? ", " : "", $2, $1 }')
if [ -n "$intruders" ]; then
  fail "programs of the standalone tests joined the default JACK server: $intruders" "$scratch/tests.log"
fi
[ "$tests_status" = 0 ] || fail "the standalone tests failed with a JACK server under the default name" "$scratch/tests.log"
echo "clients that joined the default server meanwhile: none"

# The other way round: without the tests' JACK server name the standalone
# joins the default server (the ALSA setting stays: this is about JACK).
bash "$support/own-display.sh" env -u JACK_DEFAULT_SERVER -u JACK_NO_START_SERVER -u PIPEWIRE_REMOTE \
  bash "$here/starts.sh" "$binary" >"$scratch/unset.log" 2>&1 || fail "the standalone without the tests' JACK name did not run" "$scratch/unset.log"
sleep 1
without=$(joined "$((lines + 1)),\$")
[ -n "$without" ] || fail "a standalone started without the tests' JACK name did not join the default server: this test cannot see one that does" "$scratch/clients.log" "$scratch/unset.log"
echo "a standalone started without the tests' JACK name joined it as: $(echo $without)"

grep -q '^server gone' "$scratch/clients.log" && fail "the default server ended while the tests ran" "$scratch/clients.log" "$scratch/jackd.log"
finish 0
