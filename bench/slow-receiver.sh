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

source "$here/bench-common.sh" # the scratch folder, cleanup, describe_run and free_port
export QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME"

python3 "$source_dir/tests/fakes/fake_receiver.py" --folder "$source_dir/tests/data/realdata/yxc/RX-A4A" \
    >"$work/fake.out" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q listening "$work/fake.out" && break; sleep 0.05; done
receiver=$(awk '/listening/ {print $2}' "$work/fake.out")
api_port=$(free_port)
printf '[General]\nreceiverHost=%s\napiEnabled=true\napiPort=%s\n' "$receiver" "$api_port" \
    >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"

"$build_dir/bin/tonewick" >"$work/tonewick.log" 2>&1 &
app_pid=$!
pids+=("$app_pid")
token=
for _ in $(seq 200); do
    token=$(secret-tool lookup service com.plomet.Tonewick.api account bearer-token 2>/dev/null || true)
    registered=$(curl -s "http://$receiver/__fake/requests" | grep -c -i 'x-appport' || true)
    [[ -n $token && $registered -gt 0 ]] && break
    sleep 0.1
done
[[ -n $token ]] || { echo "slow-receiver.sh: the app did not start its API" >&2; cat "$work/tonewick.log" >&2; exit 1; }
sleep 2 # let the connect and the first polls settle

describe_run "$build_dir"
echo "app: $build_dir/bin/tonewick (pid $app_pid), receiver: fake_receiver.py (RX-A4A) on $receiver"
SLOW_RECEIVER_REQUESTS=${SLOW_RECEIVER_REQUESTS:-} python3 "$here/slow-receiver/measure.py" "http://$receiver" "http://127.0.0.1:$api_port" "$token" \
    "$build_dir/bin/tonewickctl" "$rounds"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
