#!/usr/bin/env bash
# The local API's replies to a fixed list of requests on every endpoint (tests/scripts/
# api_reply_cases.py, through curl), from the app in mock mode, once as launched and once
# read-only. Run it on two builds and diff the outputs: a change that should keep the API's
# bytes as they were shows no difference.
#
#   bench/api-replies.sh <tonewick binary> > replies.txt
set -euo pipefail
binary=$1
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench-common.sh" # the scratch folder and free_port

export QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset XCTestConfigurationFilePath XCTestBundlePath
token=replies-test-token
for mode in plain --read-only; do
    home=$work/$mode
    export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run
    mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    port=$(free_port)
    printf '[General]\napiEnabled=true\napiPort=%s\napiMockToken=%s\n' "$port" "$token" \
        >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"
    arguments=(--mock)
    [[ $mode == plain ]] || arguments+=("$mode")
    "$binary" "${arguments[@]}" >"$home.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    for _ in $(seq 400); do
        curl -s -o /dev/null "http://127.0.0.1:$port/" && break
        sleep 0.05
    done
    sleep 1 # the mock receiver goes live
    echo "=== $mode"
    python3 "$here/../tests/scripts/api_reply_cases.py" "$port" "$token"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
done
