#!/usr/bin/env bash
# Installs what is missing, builds everything, installs the eight VST3 plug-ins for this
# user (~/.vst3) and the standalone program (~/.local/bin), and starts it.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

bash scripts/setup.sh

build=${K76_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix "$HOME/.local" >/dev/null

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: starting K-76 under a virtual X server." >&2
  exec xvfb-run -a -s "-screen 0 1600x900x24" "$HOME/.local/bin/K-76"
fi
exec "$HOME/.local/bin/K-76"
