#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/ and runs every test; then builds with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs a subset of the tests
# there: those of the readers and the repair, the fuzz corpus, the catalogue and the card walk,
# the playback threads and panel, the voice decoder, the export, the termination signals, and the
# player itself in a user's session (the whole suite under the sanitizers takes over half an hour
# on a 2-core machine; the list and why are in cmake/VexaSanitize.cmake); last, builds with
# ThreadSanitizer into build-tsan/ and runs the tests of the threads that share data there (the
# playback session's threads, the panel, the sound output; cmake/VexaThreadSanitize.cmake).
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vexa_ensure_packages
# The house rules first: a change that breaks them fails at once.
scripts/check_format.sh
scripts/check_layers.py
vexa_build
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-xcb}
# Every test runs once: a test that fails has found something (the playback tests run on a test
# clock of their own, so a machine busy with other work does not change what they see).
vexa_with_display ctest --test-dir build --output-on-failure -j2
if [ -x tests/fuzz/run.sh ]; then
  tests/fuzz/run.sh
fi
vexa_sanitizer_tests
vexa_tsan_tests
