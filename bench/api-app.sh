#!/usr/bin/env bash
# The local API through the whole application: Tonewick itself (`--mock`, Release build)
# answering GET /api/v1/status with a valid token, one request per connection, beside nginx
# serving the same reply bytes with `keepalive_requests 1` and one worker, in the same run.
# Prints both rates, their ratio, p99 latencies and the app's CPU per request on its main
# and API threads for each round.
#
#   bench/api-app.sh [seconds per run] [connections] [rounds]
# Needs wrk and nginx (Debian: apt-get install wrk nginx-light).
set -euo pipefail
seconds=${1:-20}
connections=${2:-16}
rounds=${3:-2}
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
build_dir=$source_dir/build-bench
source "$here/bench-common.sh" # the scratch folder and free_port; the app is built below
source "$here/http-load.sh"

cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
cmake --build "$build_dir" --target tonewick >/dev/null

# The app alone: private folders, no session bus (it then runs as the only instance), no
# display; the API on, with the mock launch's in-memory token.
export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
export QT_QPA_PLATFORM=offscreen DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
unset XCTestConfigurationFilePath XCTestBundlePath
mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
token=$(python3 -c 'import secrets; print(secrets.token_urlsafe(32))')
api_port=$(free_port)
printf '[General]\napiEnabled=true\napiPort=%s\napiMockToken=%s\n' "$api_port" "$token" \
    >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"
"$build_dir/bin/tonewick" --mock >"$work/tonewick.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
for _ in $(seq 200); do [[ $(status_code "$api_port") == 200 ]] && break; sleep 0.05; done
start_nginx_beside "$api_port"

# Taking turns, so that a change in the machine's other load falls on both alike.
echo "GET /api/v1/status through the app (--mock), one request per connection, $connections connections, ${seconds}s per run"
# thread_ticks <name>: CPU ticks so far of the app's thread of that name (the main thread
# carries the program's name).
thread_ticks() {
    local task
    for task in /proc/"$app_pid"/task/*; do
        [[ $(cat "$task/comm") == "$1" ]] && awk '{print $14 + $15}' "$task/stat" && return
    done
    echo 0
}
ticks=$(getconf CLK_TCK)
for round in $(seq "$rounds"); do
    main0=$(thread_ticks tonewick); api0=$(thread_ticks tw.api)
    run_wrk "$api_port" "$work/api.$round.wrk"
    main1=$(thread_ticks tonewick); api1=$(thread_ticks tw.api)
    run_wrk "$nginx_port" "$work/nginx.$round.wrk"
    summary "$work/api.$round.wrk" "tonewick"
    summary "$work/nginx.$round.wrk" "nginx"
    echo "tonewick / nginx, round $round: $(ratio "$work/api.$round.wrk" "$work/nginx.$round.wrk")"
    requests=$(awk '/requests in/ {print $1}' "$work/api.$round.wrk")
    python3 -c "
t = $ticks; n = max(1, $requests)
print(f'  CPU per request: main thread {1e6 * ($main1 - $main0) / t / n:.1f} us, API thread {1e6 * ($api1 - $api0) / t / n:.1f} us')"
done
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
