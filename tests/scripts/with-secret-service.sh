#!/bin/sh
# Runs a command inside a private D-Bus session that holds an unlocked gnome-keyring Secret
# Service, with a private HOME and XDG_RUNTIME_DIR so the user's own keyring is never touched.
# Usage: with-secret-service.sh <command> [args...]
set -eu
for tool in dbus-run-session gnome-keyring-daemon secret-tool; do
    command -v $tool >/dev/null || { echo "with-secret-service.sh: $tool is missing" >&2; exit 77; }
done
dir=$(mktemp -d)
cleanup() { rm -rf "$dir"; }
trap cleanup EXIT INT TERM
mkdir -p "$dir/home" "$dir/run"
chmod 700 "$dir/run"
export HOME="$dir/home" XDG_RUNTIME_DIR="$dir/run"
export XDG_DATA_HOME="$dir/home/.local/share" XDG_CONFIG_HOME="$dir/home/.config"
status=0
dbus-run-session -- sh -c 'printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' \
    sh "$@" 2>"$dir/stderr" || status=$?
# dbus-daemon complains about fd limits when not allowed to raise them; pass everything else on.
grep -v "Failed to set fd limit" "$dir/stderr" >&2 || true
exit $status
