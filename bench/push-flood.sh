#!/usr/bin/env bash
# A flood of push-event datagrams from the receiver's address at the whole application
# (Release build) connected to the fake receiver of the tests (tests/fakes/fake_receiver.py)
# on loopback: what a real client's status reads, the receiver, the app's descriptors and its
# memory see during the flood and after it. The API token lives in a private Secret Service.
#
#   bench/push-flood.sh [datagrams per second] [seconds] [app binary] [kinds]
# kinds: the floods to send one after another at the same app, "identical varied" unless given
# (see push-flood/flood.py: the same datagram again and again, or no two alike). Needs gnome-keyring, secret-tool and dbus-run-session (as the tests do). Without an app
# binary, this tree's app is built in Release mode (build-bench/).
set -euo pipefail
rate=${1:-10000}
seconds=${2:-10}
app=${3:-}
kinds=${4:-identical varied}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [[ -z ${TONEWICK_BENCH_IN_KEYRING:-} ]]; then
    if [[ -z $app ]]; then
        build_dir=$source_dir/build-bench
        cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
        cmake --build "$build_dir" --target tonewick >/dev/null
        app=$build_dir/bin/tonewick
    fi
    TONEWICK_BENCH_IN_KEYRING=1 exec "$source_dir/tests/scripts/with-secret-service.sh" "$0" "$rate" "$seconds" "$app" "$kinds"
fi

source "$here/bench-common.sh" # the scratch folder, cleanup and free_port
start_app_on_fake_receiver "$app" push-flood.sh

build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$(dirname "$app")/../CMakeCache.txt" 2>/dev/null || true)
echo "app: $app (build type ${build_type:-unknown}), receiver: fake_receiver.py (RX-A4A) on $receiver"
echo "$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), $(nproc) threads"
for kind in $kinds; do
    echo
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
    python3 "$here/push-flood/flood.py" "$app_pid" "http://$receiver" "http://127.0.0.1:$api_port" "$token" \
        "$rate" "$seconds" "$kind"
done
