#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/ and runs every test; then builds the
# same with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs every test
# again.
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
vexa_sanitizer_tests
