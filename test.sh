#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/ and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vexa_ensure_packages
vexa_build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
vexa_with_display ctest --test-dir build --output-on-failure -j2
if [ -x tests/fuzz/run.sh ]; then
  tests/fuzz/run.sh
fi
