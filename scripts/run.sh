#!/usr/bin/env bash
# Installs what the player needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSCENEPORTER_TESTS=OFF
cmake --build build -j2
if [ -x build/src/sceneporter ]; then
  exec build/src/sceneporter "$@"
fi
echo "The player itself is not built yet; built so far: build/tools/scenetool (scenetool dump|unpack|pack|check)."
