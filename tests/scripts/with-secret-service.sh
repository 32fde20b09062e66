#!/bin/sh
# Runs a command inside a private D-Bus session that holds an unlocked gnome-keyring Secret
# Service, with a private HOME and XDG_RUNTIME_DIR so the user's own keyring is never touched.
# With TONEWICK_SILENT_SECRET_SERVICE=1 the Secret Service is instead one that takes every
# call and never answers (silent-secret-service.py).
# Usage: with-secret-service.sh <command> [args...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ "${TONEWICK_SILENT_SECRET_SERVICE:-}" = 1 ]; then
    tools=dbus-run-session
    /usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null \
        || { echo "with-secret-service.sh: python3-gi is missing" >&2; exit 77; }
    start='/usr/bin/python3 "$0/silent-secret-service.py" >"$HOME/service.out" &
        for _ in $(seq 100); do grep -q ready "$HOME/service.out" && break; sleep 0.05; done
        grep -q ready "$HOME/service.out"'
else
    tools="dbus-run-session gnome-keyring-daemon secret-tool"
    start='printf x | gnome-keyring-daemon --unlock --components=secrets >/dev/null'
fi
for tool in $tools; do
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
dbus-run-session -- sh -c "$start"' && exec "$@"' "$here" "$@" 2>"$dir/stderr" || status=$?
# dbus-daemon complains about fd limits when not allowed to raise them; pass everything else on.
grep -v "Failed to set fd limit" "$dir/stderr" >&2 || true
exit $status
