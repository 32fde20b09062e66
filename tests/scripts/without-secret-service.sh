#!/bin/sh
# Runs a command with no reachable session bus, hence no Secret Service.
# Usage: without-secret-service.sh <command> [args...]
set -eu
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT INT TERM
export DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus"
unset DISPLAY WAYLAND_DISPLAY || true
export XDG_RUNTIME_DIR="$dir"
"$@"
