#!/usr/bin/env bash
# Installs what the tests need, builds everything, runs every test, then fuzzes the document
# loader and the settings reader for a fixed time each under AddressSanitizer and
# UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j2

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
cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=undefined" \
  -DSCENEPORTER_FUZZ=ON -DSCENEPORTER_TESTS=OFF -DSCENEPORTER_GFX=OFF
cmake --build build-fuzz --target load_fuzzer settings_fuzzer make_sample_document -j2
corpus=$(mktemp -d)
./build-fuzz/tests/fuzz/make_sample_document "$corpus/all_classes.scene"
echo "Fuzzing the document loader for ${FUZZ_SECONDS}s"
./build-fuzz/tests/fuzz/load_fuzzer -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
  -print_final_stats=1 "$corpus" 2>&1 | tail -n 20
settings_corpus=$(mktemp -d)
cp tests/fuzz/settings_inputs/* "$settings_corpus/"
echo "Fuzzing the settings reader for ${FUZZ_SECONDS}s"
./build-fuzz/tests/fuzz/settings_fuzzer -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 \
  -print_final_stats=1 "$settings_corpus" 2>&1 | tail -n 20
echo "Fuzzing finished without a finding"
