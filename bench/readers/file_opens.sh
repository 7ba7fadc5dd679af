#!/usr/bin/env bash
# How often the tool opens each recording file, counted with strace (openat, every thread): `vexa
# info` of an 8-channel V500 file, a 4-channel V502 file and a V120 file, and `vexa export
# --channels 1` of a day of each. The goal is one open per file. Given a second vexa (an older
# build, say), its counts are printed beside and the ratio of the two.
#
# Usage: bench/readers/file_opens.sh [VEXA [REFERENCE_VEXA]]   (default: build/bin/vexa)
set -euo pipefail
cd "$(dirname "$0")/../.."
vexa=${1:-build/bin/vexa}
reference=${2:-}
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 2; }
[ -x "$vexa" ] || { echo "no vexa at $vexa (build it first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# card NAME VERSION CHANNELS: a card of one recording, 10 seconds long; prints its file.
card() {
  "$vexa" sample "$work/$1" --only "$2" --channels "$3" --seconds 10 --date 2026-12-12 --quiet
  find "$work/$1" -type f -name '*.264' | sort | head -1
}

# opens TOOL FILE ARGS...: how many times TOOL running ARGS opens FILE.
opens() {
  local tool=$1 file=$2
  shift 2
  strace -f -qq -e trace=openat -o "$work/trace" "$tool" "$@" >/dev/null 2>&1 || true
  grep -F "\"$file\"" "$work/trace" | grep -vc ENOENT || true
}

# measure LABEL FILE ARGS...: prints the count of this build, and of the reference when given.
measure() {
  local label=$1 file=$2
  shift 2
  local now before
  now=$(opens "$vexa" "$file" "$@")
  if [ -n "$reference" ]; then
    before=$(opens "$reference" "$file" "$@")
    awk -v l="$label" -v n="$now" -v b="$before" \
      'BEGIN { printf "%-46s %3d open(s), goal 1; before %3d: %.1fx fewer\n", l, n, b, (n > 0 ? b / n : 0) }'
  else
    printf "%-46s %3d open(s), goal 1\n" "$label" "$now"
  fi
}

v500=$(card v500 V500 8)
v502=$(card v502 V502 4)
v120=$(card v120 V120_102 1)
measure "vexa info (V500, 8 channels)" "$v500" info "$v500"
measure "vexa info (V502, 4 channels)" "$v502" info "$v502"
measure "vexa info (V120)" "$v120" info "$v120"
for c in v500 v502 v120; do
  f=$(find "$work/$c" -type f -name '*.264' | sort | head -1)
  measure "vexa export --channels 1 (the $c card)" "$f" export --day 2026-12-12 --from 00:00:00 \
    --to 23:59:59 --channels 1 "$work/$c" "$(mktemp -d -p "$work")"
done
