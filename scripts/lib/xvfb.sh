# Sourced: kv_start_xvfb starts a private X server (Xvfb, 1280x1024, no TCP, never reset when its
# last client leaves: a reset holds up the next connection by a fifth of a second) on a display
# number the server picks itself, exports DISPLAY and sets XVFB_PID. Returns non-zero when the
# server did not come up.
kv_start_xvfb() {
  local fifo n=""
  fifo=$(mktemp -u "${TMPDIR:-/tmp}/kv_xvfb.XXXXXX")
  mkfifo "$fifo" || return 1
  # The server writes its display number on fd 3 once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
  XVFB_PID=$!
  read -r -t 20 n <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$n" ]; then
    kill "$XVFB_PID" 2>/dev/null
    XVFB_PID=""
    return 1
  fi
  export DISPLAY=":$n"
}
