#!/usr/bin/env bash
# scenetool against a document holding every class.
set -euo pipefail
scenetool=$1
make_sample=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$make_sample" "$work/all.scene"
[ "$("$scenetool" check "$work/all.scene")" = ok ] || fail "check of a good document"

"$scenetool" dump "$work/all.scene" > "$work/dump.json"
python3 - "$work/dump.json" <<'PY' || fail "dump shape"
import json, sys
d = json.load(open(sys.argv[1]))
assert d["banner"] == "VOV v 4.0.0"
root = d["root"]["levels"][0]
assert root["class"] == "DS_SlideShow_Light" and root["version"] == 1
slide = root["slides"][0]["levels"][0]
assert slide["class"] == "DS_SlideContainer"
classes = {o["levels"][0]["class"] for s in root["slides"] for o in s["levels"][0]["objects"]}
lights = {s["levels"][0]["light"]["levels"][0]["class"] for s in root["slides"]}
assert len(classes) == 18, classes
assert len(lights) == 7, lights
res = d["resources"]["levels"][0]
assert res["class"] == "DS_DocResManager" and res["version"] == 3
rec = res["embeddedImages"][0]["records"][0]
assert set(rec) == {"id", "library", "name", "size"}, rec
assert root["audio"][0]["levels"][0]["sound"]["size"] == 100
PY

"$scenetool" unpack "$work/all.scene" "$work/unpacked"
[ -f "$work/unpacked/scene.json" ] || fail "unpack wrote no scene.json"
"$scenetool" pack "$work/unpacked/scene.json" -o "$work/packed.scene"
cmp "$work/all.scene" "$work/packed.scene" || fail "pack(unpack(x)) differs from x"

# A document whose stream reads but which carries a picture that does not decode: the PNG
# signature, then as many bytes of nothing as the picture had.
picture=$(ls "$work"/unpacked/*_lake.png)
size=$(stat -c %s "$picture")
{ printf '\x89PNG\r\n\x1a\n'; head -c $((size - 8)) /dev/zero | tr '\0' x; } > "$work/damaged.png"
mv "$work/damaged.png" "$picture"
"$scenetool" pack "$work/unpacked/scene.json" -o "$work/bad_picture.scene"
set +e
out=$("$scenetool" check "$work/bad_picture.scene"); status=$?
set -e
[ $status -eq 1 ] || fail "undecodable picture exit status $status"
echo "$out" | grep -q 'lake.png": PNG picture that cannot be decoded' || fail "no name or reason in: $out"

# Damaged documents: exit 1 with what was being read and where.
size=$(stat -c %s "$work/all.scene")
head -c $((size / 2)) "$work/all.scene" > "$work/truncated.scene"
set +e
out=$("$scenetool" check "$work/truncated.scene"); status=$?
set -e
[ $status -eq 1 ] || fail "truncated document exit status $status"
echo "$out" | grep -q "at byte" || fail "no offset in: $out"
{ cat "$work/all.scene"; printf 'junk'; } > "$work/trailing.scene"
set +e
out=$("$scenetool" check "$work/trailing.scene"); status=$?
set -e
[ $status -eq 1 ] || fail "trailing garbage exit status $status"
echo "$out" | grep -q "4 bytes follow" || fail "trailing garbage message: $out"
echo "scenetool round trip: all checks passed"
