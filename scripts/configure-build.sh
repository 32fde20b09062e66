#!/usr/bin/env bash
# Configures a build folder, and does nothing when nothing changed, so that a build with
# nothing to do returns at once.
#   scripts/configure-build.sh BUILD_DIR CMAKE_ARGUMENT...
# cmake runs when the folder has no build yet or was configured with other arguments; a
# changed CMakeLists.txt or a source folder's changed file list makes the build re-run cmake
# by itself.
set -euo pipefail
build_dir=$1
shift

arguments_file="$build_dir/.configure-arguments"
arguments=$(printf '%s\n' "$@")
if [ ! -f "$build_dir/build.ninja" ] || [ ! -f "$arguments_file" ] || [ "$(cat "$arguments_file")" != "$arguments" ]; then
  cmake "$@" >/dev/null
  printf '%s\n' "$arguments" >"$arguments_file"
fi

# CMake 3.25's Ninja AUTOMOC can miss a Q_OBJECT header added to an existing build folder (its
# step is not re-run when only the file list changed). When the list of source files differs
# from the one of the last build, the autogen stamps go, so that every moc step looks again.
source_list() {
  local dir
  for dir in */; do
    dir=${dir%/}
    # Build folders (this one or any other) hold no sources.
    if [ "$dir" -ef "$build_dir" ] || [ -f "$dir/CMakeCache.txt" ]; then
      continue
    fi
    find "$dir" \( -name '*.h' -o -name '*.cpp' -o -name '*.qrc' \) -print
  done | LC_ALL=C sort
}
list_file="$build_dir/.source-list"
sources=$(source_list)
if [ ! -f "$list_file" ] || [ "$(cat "$list_file")" != "$sources" ]; then
  find "$build_dir" -path '*_autogen/timestamp' -delete
  printf '%s\n' "$sources" >"$list_file"
fi
