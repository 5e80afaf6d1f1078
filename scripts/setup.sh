#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the GUI tests and the
# benchmarks need. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkgconf juce-modules-source
  # the standalone's JACK audio devices (headers; libjack is loaded at run
  # time), and the JACK server and tools that the tests needing JACK and the
  # benchmark's speech rows start dummy servers with (jackd, jack_wait)
  libjack-jackd2-dev jackd2
  # FFTW, linked statically into every build for the spectrum analysers
  libfftw3-dev
  # tests and benchmarks
  libgtest-dev libbenchmark-dev libebur128-dev
  # GUI tests, screenshots and test signals
  xvfb xauth imagemagick xdotool espeak-ng sox
  # a window manager for the desktop tests, and the X tools they read it with
  openbox wmctrl x11-utils
  # the loudness benchmark's reference (ffmpeg's loudnorm)
  ffmpeg
  # fuzzing and sanitizer runtimes
  clang libclang-rt-14-dev
  # the code style
  clang-format
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
# No questions: jackd2 asks whether to grant the audio group real-time
# priority (answered no, its default; the benchmark runs without it).
echo "jackd2 jackd/tweak_rt_limits boolean false" | "${sudo_cmd[@]}" debconf-set-selections
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
"${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
