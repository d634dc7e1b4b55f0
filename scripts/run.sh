#!/usr/bin/env bash
# Installs what the player needs, builds it and starts it on the desktop. Without a display it
# says so and writes a preview picture of the built-in scene instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release -DSCENEPORTER_TESTS=OFF
cmake --build --preset release --target sceneporter scenetool
if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  exec build/src/sceneporter "$@"
fi
echo "There is no X display to play on (DISPLAY is not set or cannot be opened)."
echo "Writing a preview of the built-in scene instead: sceneporter-preview.png"
exec build/src/sceneporter --snapshot sceneporter-preview.png --size 1920x1080 --at 8
