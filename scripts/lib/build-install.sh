# Sourced by scripts/kelvara2 and scripts/brisona2: installs the packages that are missing,
# builds the release build and installs both programs (each with both codec libraries) into
# the per-user install folder. Sets $root, $build and $install_dir.
#
# When nothing changed nothing is checked again, built or copied: the package check runs only
# when the package database or the package list changed since it last passed; CMake configures
# only a build folder not yet configured with these options; ninja runs only when a file or
# folder of the source tree (outside build/ and .git/) or the package database is newer than
# the last build that passed (ninja re-runs CMake when a CMakeLists.txt changed); and the install
# copies only when a file of the build tree's install layout changed since the last install
# into this folder. scripts/start-time measures the result.
#
# Another start building in the same build folder, or installing into the same install folder, is
# waited for (scripts/lib/folder-lock.sh): the build folder stays locked from the package check to
# the caller's kv_build_done, the install folder while the install copies. The unchanged path
# takes no lock: every step's stamp moves only once the step has ended, so while another start
# works in the folder the reason it works for stands, and this start sees it too, locks and
# waits; once the lock is had every step is checked again, since the other start may have done it.

# The unchanged path starts no process it can do without (each costs tens of milliseconds on
# a busy machine): the folder is found with builtins.
kv_caller_dir=$PWD
cd "${BASH_SOURCE[0]%/*}/../.."
root=$PWD
cd "$kv_caller_dir"
build="$root/build/release"
install_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrix"
. "$root/scripts/lib/folder-lock.sh"

# True when something under the source tree, or an installed package, is newer than $1.
kv_sources_newer_than() {
  [ /var/lib/dpkg/status -nt "$1" ] && return 0
  [ -n "$(find "$root" \( -path "$root/build" -o -path "$root/.git" \) -prune -o -newer "$1" -print -quit)" ]
}

kv_deps_stamp="$build/.deps-passed"
kv_configured_stamp="$build/.configured"
kv_built_stamp="$build/.built"
kv_installed_stamp="$build/.installed"

kv_deps_due() {
  [ ! -f "$kv_deps_stamp" ] || [ "$root/scripts/deps" -nt "$kv_deps_stamp" ] ||
    [ /var/lib/dpkg/status -nt "$kv_deps_stamp" ]
}

kv_configure_due() {
  [ ! -f "$build/build.ninja" ] || [ ! -f "$kv_configured_stamp" ] ||
    [ "${BASH_SOURCE[0]}" -nt "$kv_configured_stamp" ] ||
    [ "$root/scripts/lib/release-flags.sh" -nt "$kv_configured_stamp" ]
}

kv_build_due() {
  [ ! -f "$kv_built_stamp" ] || [ "$kv_configured_stamp" -nt "$kv_built_stamp" ] ||
    kv_sources_newer_than "$kv_built_stamp"
}

# True when the last install went to another folder (the stamp holds the folder it was installed
# into) or the programs are no longer there.
kv_install_missing() {
  local installed_to=""
  [ -f "$kv_installed_stamp" ] && read -r installed_to <"$kv_installed_stamp"
  [ "$installed_to" != "$install_dir" ] || [ ! -x "$install_dir/Kelvara2/Kelvara2" ] ||
    [ ! -x "$install_dir/Brisona2/Brisona2" ]
}

# Also when a build ended since the last install: whether it changed anything installed is for
# kv_build_and_install to find.
kv_install_due() {
  kv_install_missing || [ "$kv_built_stamp" -nt "$kv_installed_stamp" ]
}

kv_build_and_install() {
  if ! kv_deps_due && ! kv_configure_due && ! kv_build_due && ! kv_install_due; then
    return 0
  fi
  kv_lock_folder kv_build_lock "$build" building
  if kv_deps_due; then
    "$root/scripts/deps"
    touch "$kv_deps_stamp"
  fi

  if kv_configure_due; then
    . "$root/scripts/lib/release-flags.sh"
    cmake -S "$root" -B "$build" -G Ninja "${KV_RELEASE_CMAKE_FLAGS[@]}" -DBUILD_TESTING=OFF \
      -DKV_BENCH=OFF >/dev/null
    touch "$kv_configured_stamp"
    rm -f "$kv_built_stamp"
  fi

  local built=""
  if kv_build_due; then
    # Stamped with the time the build started: a file saved while it ran counts as changed.
    touch "$kv_built_stamp.new"
    ninja -C "$build" -j"${KV_JOBS:-$(nproc)}"
    mv -f "$kv_built_stamp.new" "$kv_built_stamp"
    built=1
  fi

  # The build tree's install layout changes only when ninja runs, so it is searched for changed
  # files only after a build (this time, or since the last install).
  local install=""
  if kv_install_missing; then
    install=1
  elif [ -n "$built" ] || [ "$kv_built_stamp" -nt "$kv_installed_stamp" ]; then
    if [ -n "$(find "$build/Veltrix" -newer "$kv_installed_stamp" -print -quit)" ]; then
      install=1
    else
      touch "$kv_installed_stamp"  # the build changed nothing that is installed
    fi
  fi
  if [ -n "$install" ]; then
    # Another clone's start may install into the same folder.
    kv_lock_folder kv_install_lock "$install_dir" "installing into"
    # Written before the install begins, so anything built while it runs is newer.
    echo "$install_dir" >"$kv_installed_stamp.new"
    cmake --install "$build" --prefix "$install_dir" >/dev/null
    mv -f "$kv_installed_stamp.new" "$kv_installed_stamp"
    kv_unlock_folder kv_install_lock
  fi
}

# Ends the start's use of the build folder: the program it starts next holds no lock.
kv_build_done() {
  kv_unlock_folder kv_build_lock
}
