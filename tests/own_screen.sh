#!/bin/sh
# Runs a test binary on a virtual screen of its own, so that no window of another test run at the
# same time can lie over the windows whose pictures it reads back from the screen.
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
