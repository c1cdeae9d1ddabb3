#!/usr/bin/env bash
# Sets up, builds and runs the game: a window where a display exists, otherwise the
# headless tour that writes screenshots to out/screens.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
# One port for the reference server and the game's addresses (NIMBLETON_REFSERVER_PORT, default 8765).
port="${NIMBLETON_REFSERVER_PORT:-8765}"
cmake --preset release -DNIMBLETON_REFSERVER_PORT="$port"
cmake --build --preset release
bin=build/release
"$bin/tools/refserver/refserver" --port "$port" --quiet &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
# The game starts without the server too; waiting a moment lets the first start fetch its script.
for _ in $(seq 1 50); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.1
done
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  "$bin/nimbleton"
else
  # Headless: a first start on a new device, through the consent popups into level 1.
  "$bin/tools/play/play" tools/play/scripts/tour.play --fresh --out out/screens
  echo "Screenshots written to out/screens"
fi
