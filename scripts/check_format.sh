#!/usr/bin/env bash
# Checks that every C++ source of the project is formatted as .clang-format says (clang-format 14,
# Debian 12); clang-format names each line that differs. `scripts/check_format.sh --fix` formats them.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--fix" ]; then
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format -i
  exit 0
fi
report=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -P2 -n40 clang-format --dry-run --Werror 2>&1 || true)
if grep -q 'error:' <<<"$report"; then
  grep -m40 'error:' <<<"$report" >&2
  echo "Sources not formatted as .clang-format says: scripts/check_format.sh --fix" >&2
  exit 1
fi
