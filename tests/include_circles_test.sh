#!/usr/bin/env bash
# The include-circle check on small trees: a header and source pair that includes its way back
# round is reported with the lines that close the circle; a chain and a file including its own
# header are not circles.
set -euo pipefail
check=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/low" "$tree/high"
printf '#pragma once\n' > "$tree/low/a.h"
printf '#include "low/a.h"\n#include "high/b.h"\n' > "$tree/low/a.cpp"
printf '#pragma once\n#include "low/a.h"\n' > "$tree/high/b.h"
printf '#include "high/b.h"\n' > "$tree/high/b.cpp"
if out=$(python3 "$check" "$tree"); then
  echo "a circle through low/a.cpp and high/b.h was not reported"; exit 1
fi
grep -q 'include circle between high/b, low/a' <<<"$out"
grep -q 'low/a.cpp:2: #include "high/b.h"' <<<"$out"
grep -q 'high/b.h:2: #include "low/a.h"' <<<"$out"
# Without the upward include it is a chain.
printf '#include "low/a.h"\n' > "$tree/low/a.cpp"
python3 "$check" "$tree" | grep -q '0 include circle'
echo "include circle check: circle reported, chain passed"
