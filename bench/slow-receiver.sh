#!/usr/bin/env bash
# A slow receiver under polling: the whole application connected to the fake receiver of the
# tests (tests/fakes/fake_receiver.py, RX-A4A replies) on loopback, whose status replies take
# 1.5 s, while 8 API clients poll GET /api/v1/status one request after another. Times
# `tonewickctl volume -- -45` and `tonewickctl mute` (each answers after the command and its
# status refresh), then, with status replies taking 2 s, 10 parallel GET /status, alone and
# beside the 8 pollers. The API token lives in a private Secret Service.
#
#   bench/slow-receiver.sh [rounds] [build dir]
# With SLOW_RECEIVER_REQUESTS=<file>, every request the receiver got is written there (JSON).
# Needs gnome-keyring, secret-tool and dbus-run-session (as the tests do). The build dir
# (default build-release) must hold bin/tonewick and bin/tonewickctl; without them it is built
# in Release mode first.
set -euo pipefail
rounds=${1:-5}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir=${2:-$source_dir/build-release}

if [[ -z ${TONEWICK_BENCH_IN_KEYRING:-} ]]; then
    if [[ ! -x $build_dir/bin/tonewick || ! -x $build_dir/bin/tonewickctl ]]; then
        make -C "$source_dir" build BUILD_DIR="$build_dir" BUILD_TYPE=Release >/dev/null
    fi
    build_dir=$(cd "$build_dir" && pwd)
    TONEWICK_BENCH_IN_KEYRING=1 exec "$source_dir/tests/scripts/with-secret-service.sh" "$0" "$rounds" "$build_dir"
fi

source "$here/bench-common.sh" # the scratch folder, cleanup, describe_run and the app on the fake receiver
start_app_on_fake_receiver "$build_dir/bin/tonewick" slow-receiver.sh

describe_run "$build_dir"
echo "app: $build_dir/bin/tonewick (pid $app_pid), receiver: fake_receiver.py (RX-A4A) on $receiver"
SLOW_RECEIVER_REQUESTS=${SLOW_RECEIVER_REQUESTS:-} python3 "$here/slow-receiver/measure.py" "http://$receiver" "http://127.0.0.1:$api_port" "$token" \
    "$build_dir/bin/tonewickctl" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
