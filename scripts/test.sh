#!/usr/bin/env bash
# Installs what the tests need, builds everything, runs every test, then fuzzes the document
# loader, the readers of the files documents carry and the settings reader for a fixed time each
# under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

cmake --preset release -DSCENEPORTER_TESTS=ON
cmake --build --preset release

# X11 tests need a display; start our own when there is none.
if [ -z "${DISPLAY:-}" ]; then
  # -noreset: otherwise the server resets whenever its last client leaves, and a test that
  # connects just then is refused.
  Xvfb :97 -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=:97
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi

ctest --test-dir build --output-on-failure -j2

# The document loader fuzzes longest; each reader of the files documents carry (pictures, .x
# meshes, effect files) and the settings reader a shorter while after it. Seeds are made by
# make_fuzz_seeds; the findings kept in tests/fuzz/corpus/<target>/ start each run too.
FUZZ_SECONDS=${FUZZ_SECONDS:-120}
READER_FUZZ_SECONDS=${READER_FUZZ_SECONDS:-45}
cmake --preset fuzz
cmake --build --preset fuzz \
  --target load_fuzzer picture_fuzzer x_mesh_fuzzer effect_fuzzer settings_fuzzer make_fuzz_seeds
seeds=$(mktemp -d)
./build-fuzz/tests/fuzz/make_fuzz_seeds "$seeds"
fuzz() {
  local name=$1 seconds=$2 work
  work=$(mktemp -d)
  local corpora=("$work" "$seeds/$name")
  [ -d "tests/fuzz/corpus/$name" ] && corpora+=("tests/fuzz/corpus/$name")
  echo "Fuzzing $name for ${seconds}s"
  ./build-fuzz/tests/fuzz/${name}_fuzzer -max_total_time="$seconds" -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 "${corpora[@]}" 2>&1 | tail -n 20
}
fuzz load "$FUZZ_SECONDS"
for reader in picture x_mesh effect settings; do fuzz "$reader" "$READER_FUZZ_SECONDS"; done
echo "Fuzzing finished without a finding"
