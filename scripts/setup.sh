#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the GUI tests and the
# benchmarks need. Quiet and quick when everything is already there.
set -euo pipefail

packages=(
  # build
  cmake ninja-build g++ pkgconf juce-modules-source
  # the standalone's JACK audio devices (headers only; libjack is loaded at run time)
  libjack-jackd2-dev
  # dummy JACK servers for the tests that need one (jackd, jack_wait)
  jackd2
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
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
