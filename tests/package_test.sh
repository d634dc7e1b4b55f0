#!/usr/bin/env bash
# The Debian package as users get it: lintian finds no error, the binaries are stripped and the
# manual pages render.
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/sceneporter_*.deb)
lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'running with root' ||
  true
lintian --fail-on error "$deb" >/dev/null 2>&1 || fail "lintian reports an error"

dpkg-deb -x "$deb" "$work/root"
for program in sceneporter scenetool; do
  file "$work/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
  page="$work/root/usr/share/man/man1/$program.1.gz"
  [ -f "$page" ] || fail "no manual page for $program"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>&1) || fail "man -l $page: $out"
  echo "$out" | grep -q "^NAME" || fail "the manual page of $program has no NAME section"
done
for doc in copyright changelog.gz guide.html wallpapers.html; do
  [ -f "$work/root/usr/share/doc/sceneporter/$doc" ] || fail "no $doc"
done
echo "package ok"
