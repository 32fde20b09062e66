#!/usr/bin/env bash
# `make configure` on a build folder whose settings and source files did not change does
# nothing: cmake does not run again and the moc steps' stamps stay, so that a build with
# nothing to do has nothing to do. Other settings configure again.
#   check-configure-once.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build_dir=$(mktemp -d)
trap 'rm -rf "$build_dir"' EXIT

configure() {
  env -u MAKEFLAGS -u MAKELEVEL make -s -C "$source_dir" configure BUILD_DIR="$build_dir" "$@"
}
cache_stamp() {
  stat -c %Y.%y "$build_dir/CMakeCache.txt"
}

failed=0
configure
mkdir -p "$build_dir/tw_platform_autogen"
touch "$build_dir/tw_platform_autogen/timestamp"
first=$(cache_stamp)
sleep 1.1 # a new configure would write the cache with a later time

configure
if [ "$(cache_stamp)" != "$first" ]; then
  echo "FAILED: cmake ran again with nothing changed"
  failed=1
fi
if [ ! -f "$build_dir/tw_platform_autogen/timestamp" ]; then
  echo "FAILED: the moc stamps were dropped with no source file added or removed"
  failed=1
fi

configure CMAKE_FLAGS=-DTONEWICK_SPOTIFY_CLIENT_ID=abc
if ! grep -q '^TONEWICK_SPOTIFY_CLIENT_ID:STRING=abc$' "$build_dir/CMakeCache.txt"; then
  echo "FAILED: other settings did not configure again"
  failed=1
fi
exit $failed
