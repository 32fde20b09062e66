#!/bin/sh
# Runs a command in a new network namespace holding only the loopback interface, inside a
# private D-Bus session with an unlocked gnome-keyring (with-secret-service.sh). For tests that
# start the real application outside mock mode: whatever it sends beyond loopback (receiver
# discovery) goes nowhere.
# Usage: offline-with-secret-service.sh <command> [args...]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
unshare -n true 2>/dev/null || { echo "offline-with-secret-service.sh: cannot create a network namespace" >&2; exit 77; }
exec unshare -n sh -c 'ip link set lo up && exec "$@"' sh "$here/with-secret-service.sh" "$@"
