#!/usr/bin/env bash
# Installs what is missing, builds in Release into build/ and starts the player.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/deps.sh
vexa_ensure_packages
vexa_build
args=("$@")
if [ ${#args[@]} -eq 0 ] && [ -x build/bin/vexa ] && build/bin/vexa --help 2>&1 | grep -q '^  sample'; then
  # The demo card: written once, then opened at every start.
  [ -d demo ] || build/bin/vexa sample demo
  args=(demo)
fi
exec build/bin/VexaPlayerV6 "${args[@]}"
