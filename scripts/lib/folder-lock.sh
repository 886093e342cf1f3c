# Sourced by the scripts that build or install into a folder another start may use at the same
# time: scripts/kelvara2 and scripts/brisona2 (build/release and the install folder), scripts/test
# (its build trees) and scripts/bench (build/bench). Two builds of one folder at once damage each
# other (a precompiled header rewritten while read, ninja's log cut short), so a start takes the
# folder's lock before it checks, builds or installs anything there and keeps it until it is done;
# another start waits for it, saying so on one line, then goes on with what it finds.
#
# The lock is flock(2) on the file .kv-lock inside the folder. The kernel drops it when the last
# process holding it ends (the children a start runs hold it too, so a build that goes on after
# its start was killed still counts), so a start that was killed or failed never blocks the next.
# Folders of other names, and other clones, have locks of their own. The unlocked path costs one
# short process (flock).

# The descriptors of the locks this start holds, for kv_without_locks.
declare -gA KV_HELD_LOCKS=()

# kv_lock_folder VAR DIR DOING: makes DIR when it is missing, locks it and sets VAR to the
# descriptor that holds the lock. DOING says what the holder does there, for the line a waiting
# start prints ("building", "installing into").
kv_lock_folder() {
  local -n kv_fd=$1
  local dir=$2 doing=$3 said="" rc
  while :; do
    [ -d "$dir" ] || mkdir -p "$dir" || return 1
    exec {kv_fd}>>"$dir/.kv-lock" || return 1
    rc=0
    flock -n "$kv_fd" || rc=$?
    if [ "$rc" -eq 1 ]; then
      [ -n "$said" ] || echo "${0##*/}: another start is $doing $dir: waiting until it is done"
      said=1
      rc=0
      flock "$kv_fd" || rc=$?
    fi
    if [ "$rc" -ne 0 ]; then
      exec {kv_fd}>&-
      echo "${0##*/}: could not lock $dir/.kv-lock" >&2
      return 1
    fi
    # A holder may have removed the folder (a build tree that goes once it has built) or made it
    # anew: the lock counts only on the file that is there now.
    if [ "$dir/.kv-lock" -ef "/dev/fd/$kv_fd" ]; then
      KV_HELD_LOCKS[$kv_fd]=1
      return 0
    fi
    exec {kv_fd}>&-
  done
}

# kv_unlock_folder VAR: gives the lock held by VAR's descriptor back and closes it, so nothing
# started afterwards (the program a start ends in) holds it.
kv_unlock_folder() {
  local -n kv_fd=$1
  if [ -n "${kv_fd:-}" ]; then
    unset "KV_HELD_LOCKS[$kv_fd]"
    exec {kv_fd}>&-
  fi
  kv_fd=""
}

# kv_without_locks CMD...: runs CMD without the descriptors of this start's locks, for what may
# start a process that outlives the start (tests and benchmarks start programs, and those may
# start a desktop service): such a process would otherwise hold the lock after the start ended.
# The start holds its locks while CMD runs.
kv_without_locks() {
  (
    for fd in "${!KV_HELD_LOCKS[@]}"; do exec {fd}>&-; done
    exec "$@"
  )
}
