#!/usr/bin/env bash
# A save the program refuses ends a benchmark at once, failed with the refusal's text, instead
# of its dialog being answered with the same name for ever (which, under a size limit, wrote
# the same refused file over and over until the disk was full). The benchmark runs in a smoke
# run under a file size limit its 2 s inputs (345 KiB each) and temporary files fit and its 5.1
# output (1 MiB) does not, with a deadline, so that an endless retry fails here.
#
#   refused-save.sh <benchmark program> <benchmark filter> <text the output must hold>...
set -uo pipefail
program=$1 filter=$2
shift 2
dir=$(mktemp -d "${TMPDIR:-/tmp}/kv_refused_save.XXXXXX")
trap 'rm -rf "$dir"' EXIT
(
  ulimit -f 900
  KV_BENCH_SMOKE=1 TMPDIR="$dir" QT_QPA_PLATFORM=offscreen \
    exec timeout 60 "$program" --benchmark_filter="$filter" >"$dir/log" 2>&1
)
rc=$?
fail() {
  echo "FAILED: $*"
  tail -40 "$dir/log"
  exit 1
}
[ $rc -ne 124 ] || fail "$(basename "$program") did not end within 60 s"
[ $rc -ne 0 ] || fail "$(basename "$program") succeeded, its save refused"
for text in "$@"; do
  grep -qF -- "$text" "$dir/log" || fail "the output lacks: $text"
done
echo "$(basename "$program") ended with status $rc and the refusal's text"
