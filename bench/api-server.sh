#!/usr/bin/env bash
# The local API server under load beside nginx: requests per second and p99 latency of
# GET /api/v1/status (valid token, one request per connection, as the server requires) and
# of nginx serving the same JSON as a static file with `keepalive_requests 1`, in the same
# run; the server's resident memory across the run; its open descriptors before and after.
#
#   bench/api-server.sh [seconds] [connections]
# Needs wrk and nginx (Debian: apt-get install wrk nginx-light).
set -euo pipefail
seconds=${1:-60}
connections=${2:-32}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench-common.sh"
source "$here/http-load.sh"
build_api_server "$work/api_server"

token=$(python3 -c 'import secrets; print(secrets.token_urlsafe(32))')

api_port=$(free_port)
"$work/api_server" "$api_port" "$token" >"$work/api.out" 2>"$work/api.log" &
api_pid=$!
pids+=($api_pid)
for _ in $(seq 100); do [[ -s "$work/api.out" ]] && break; sleep 0.05; done
start_nginx_beside "$api_port"

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }
fds_before=$(fds $api_pid)
rss_start=$(rss_kb $api_pid)
( sleep $((seconds / 2)); rss_kb $api_pid >"$work/rss.mid" ) &
run_wrk "$api_port" "$work/api.wrk"
rss_end=$(rss_kb $api_pid)
sleep 1
fds_after=$(fds $api_pid)
run_wrk "$nginx_port" "$work/nginx.wrk"

echo "GET /api/v1/status, one request per connection, $connections connections, ${seconds}s each"
summary "$work/api.wrk" "tonewick"
summary "$work/nginx.wrk" "nginx"
printf 'tonewick resident memory: %s MB at start of load, %s MB midway, %s MB at end\n' \
    "$(awk "BEGIN{printf \"%.1f\", $rss_start/1024}")" "$(awk "BEGIN{printf \"%.1f\", $(cat "$work/rss.mid")/1024}")" \
    "$(awk "BEGIN{printf \"%.1f\", $rss_end/1024}")"
printf 'tonewick open descriptors: %s before, %s after\n' "$fds_before" "$fds_after"
