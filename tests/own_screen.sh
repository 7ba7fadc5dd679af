#!/bin/sh
# own_screen.sh GEOMETRY TEST [ARGUMENTS...]: runs a test binary on a virtual screen of its own
# (GEOMETRY as Xvfb takes it, e.g. 1920x1080x24), so that no window of another test run at the
# same time can lie over the windows it reads back from the screen or clicks on. Xvfb picks a
# free display number itself and reports it, so tests started together never race for one; it
# does not reset when its last client leaves, so a test that starts programs one after the other
# never finds it gone in between.
geometry=$1
shift
number_file=$(mktemp) || exit 1
# Xvfb's own output goes nowhere: a server left behind by a test that was killed must not hold
# the test's output open, or ctest waits for it for ever.
Xvfb -displayfd 3 -screen 0 "$geometry" -nolisten tcp -noreset 3>"$number_file" >/dev/null 2>&1 </dev/null &
server=$!
# Stopped by a signal (ctest's time limit, Ctrl-C), the script takes the screen with it once the
# test has gone. The test runs in the foreground: a background command of a shell without job
# control starts with SIGINT ignored, and the player keeps a SIGINT ignored at start.
stop() {
  kill "$server" 2>/dev/null
  exit "$1"
}
trap 'stop 143' TERM
trap 'stop 130' INT
trap 'stop 129' HUP
tries=0
until grep -q . "$number_file" 2>/dev/null; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$server" 2>/dev/null; then
    echo "own_screen.sh: Xvfb did not start" >&2
    kill "$server" 2>/dev/null
    rm -f "$number_file"
    exit 1
  fi
  sleep 0.05
done
DISPLAY=:$(head -n 1 "$number_file")
export DISPLAY
rm -f "$number_file"
"$@"
status=$?
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null
exit "$status"
