#!/usr/bin/env bash
# Installs what the tests need, builds everything, runs every test, then fuzzes the document
# loader for a fixed time under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset release -DSCENEPORTER_TESTS=ON
cmake --build --preset release

# X11 tests need a display; start our own when there is none.
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

ctest --test-dir build --output-on-failure -j2

FUZZ_SECONDS=${FUZZ_SECONDS:-120}
cmake --preset fuzz
cmake --build --preset fuzz --target load_fuzzer make_sample_document
corpus=$(mktemp -d)
./build-fuzz/tests/fuzz/make_sample_document "$corpus/all_classes.scene"
echo "Fuzzing the document loader for ${FUZZ_SECONDS}s"
./build-fuzz/tests/fuzz/load_fuzzer -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 20
echo "Fuzzing finished without a finding"
