#!/usr/bin/env bash
# Runs a test command on an X server of its own, stopped when the command ends. A real key press
# reaches the key watcher of every program on a display and goes to whichever window has the
# focus there, so a test that presses keys, or one that must see only its own, cannot share a
# display. The test finds KV_OWN_DISPLAY=1 set. Without Xvfb it runs with no display.
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
unset DISPLAY KV_OWN_DISPLAY
XVFB_PID=""
trap '[ -n "$XVFB_PID" ] && { kill "$XVFB_PID"; wait "$XVFB_PID"; } 2>/dev/null' EXIT
if command -v Xvfb >/dev/null && kv_start_xvfb; then
  export KV_OWN_DISPLAY=1
fi
"$@"
