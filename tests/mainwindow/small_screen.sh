#!/bin/sh
# Runs a test binary on a virtual 1366 x 768 screen of its own with a window manager (openbox):
# the smallest screen the player is made for, with a title bar on its window.
exec xvfb-run -a -s "-screen 0 1366x768x24" sh -c '
  openbox >/dev/null 2>&1 &
  manager=$!
  sleep 1
  "$@"
  status=$?
  kill "$manager" 2>/dev/null
  exit "$status"' small_screen "$@"
