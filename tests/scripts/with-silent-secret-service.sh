#!/bin/sh
# Runs a command inside a private D-Bus session whose Secret Service never answers (a keyring
# waiting for a password, or hung).
# Usage: with-silent-secret-service.sh <command> [args...]
TONEWICK_SILENT_SECRET_SERVICE=1 exec "$(dirname "$0")/with-secret-service.sh" "$@"
