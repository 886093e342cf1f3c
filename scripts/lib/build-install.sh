# Sourced by scripts/kelvara2 and scripts/brisona2: installs the packages that are missing,
# builds the release build and installs both programs (each with both codec libraries) into
# the per-user install folder. Sets $root, $build and $install_dir.
#
# When nothing changed this takes well under two seconds: the package check runs only when
# the package database or the package list changed since it last passed, CMake configures
# only a build folder that has not been configured with these options (ninja re-runs it when a
# CMakeLists.txt changed), and ninja finds nothing to do.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/release"
install_dir="${XDG_DATA_HOME:-$HOME/.local/share}/Veltrix"

kv_build_and_install() {
  local deps_stamp="$build/.deps-passed"
  local configured_stamp="$build/.configured"
  mkdir -p "$build"
  if [ ! -f "$deps_stamp" ] || [ "$root/scripts/deps" -nt "$deps_stamp" ] ||
     [ /var/lib/dpkg/status -nt "$deps_stamp" ]; then
    "$root/scripts/deps"
    touch "$deps_stamp"
  fi

  if [ ! -f "$build/build.ninja" ] || [ ! -f "$configured_stamp" ] ||
     [ "${BASH_SOURCE[0]}" -nt "$configured_stamp" ] || [ "$root/scripts/lib/release-flags.sh" -nt "$configured_stamp" ]; then
    . "$root/scripts/lib/release-flags.sh"
    cmake -S "$root" -B "$build" -G Ninja "${KV_RELEASE_CMAKE_FLAGS[@]}" -DBUILD_TESTING=OFF \
      -DKV_BENCH=OFF >/dev/null
    touch "$configured_stamp"
  fi
  cmake --build "$build" -j"${KV_JOBS:-$(nproc)}"
  mkdir -p "$install_dir"
  cmake --install "$build" --prefix "$install_dir" >/dev/null
}
