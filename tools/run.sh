#!/usr/bin/env bash
# Sets up, builds and runs the game: a window where a display exists, otherwise the
# headless demo that writes screenshots to out/screens.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release
cmake --build --preset release
bin=build/release
"$bin/tools/refserver/refserver" --port "${NIMBLETON_REFSERVER_PORT:-8765}" &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/nimbleton"
else
  "$bin/tools/play/play" tools/play/scripts/demo.play --out out/screens
  echo "Screenshots written to out/screens"
fi
