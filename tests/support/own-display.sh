#!/usr/bin/env bash
# Runs a test command on an X server of its own, stopped when the command ends. A real key press
# reaches the key watcher of every program on a display and goes to whichever window has the
# focus there, so a test that presses keys, or one that must see only its own, cannot share a
# display. The test finds KV_OWN_DISPLAY=1 set. Where no server can be had (no Xvfb, or it does
# not start) the command does not run: a run without the display would only repeat the test's
# ordinary run, and pass in its stead. One line says why, which ctest shows as a skip
# (KV_NO_OWN_DISPLAY, cmake/KvHelpers.cmake).
source "$(dirname "$0")/../../scripts/lib/xvfb.sh"
unset DISPLAY KV_OWN_DISPLAY
XVFB_PID=""
trap '[ -n "$XVFB_PID" ] && { kill "$XVFB_PID"; wait "$XVFB_PID"; } 2>/dev/null' EXIT
skip() {
  echo "own-display: skipped, no X server of its own: $1"
  exit 0
}
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
kv_start_xvfb || skip "Xvfb did not start"
export KV_OWN_DISPLAY=1
"$@"
