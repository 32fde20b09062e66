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
for tool in wrk nginx; do
    command -v $tool >/dev/null || { echo "api-server.sh: needs $tool (apt-get install wrk nginx-light)" >&2; exit 2; }
done
source "$here/bench-common.sh"
build_api_server "$work/api_server"

token=$(python3 -c 'import secrets; print(secrets.token_urlsafe(32))')

api_port=$(free_port)
"$work/api_server" "$api_port" "$token" >"$work/api.out" 2>"$work/api.log" &
api_pid=$!
pids+=($api_pid)
for _ in $(seq 100); do [[ -s "$work/api.out" ]] && break; sleep 0.05; done
curl -s -H "Authorization: Bearer $token" "http://127.0.0.1:$api_port/api/v1/status" >"$work/status.json"

nginx_port=$(free_port)
mkdir -p "$work/nginx/www" "$work/nginx/tmp"
cp "$work/status.json" "$work/nginx/www/status"
chmod -R a+rX "$work" # nginx's workers drop to an unprivileged user
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx/nginx.pid;
error_log $work/nginx/error.log;
events { worker_connections 4096; }
http {
    access_log off;
    client_body_temp_path $work/nginx/tmp;
    proxy_temp_path $work/nginx/tmp;
    fastcgi_temp_path $work/nginx/tmp;
    uwsgi_temp_path $work/nginx/tmp;
    scgi_temp_path $work/nginx/tmp;
    keepalive_requests 1;
    server {
        listen 127.0.0.1:$nginx_port;
        location = /api/v1/status { alias $work/nginx/www/status; default_type "application/json; charset=utf-8"; }
    }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" &
pids+=($!)
sleep 0.5
for port in "$api_port" "$nginx_port"; do
    code=$(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/v1/status")
    [[ $code == 200 ]] || { echo "api-server.sh: port $port answers $code" >&2; exit 1; }
done

rss_kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status"; }
fds() { ls "/proc/$1/fd" | wc -l; }
# wrk reports one line "Requests/sec: N" and, with --latency, the 99% percentile.
run_wrk() {
    wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "Authorization: Bearer $token" -H "Connection: close" \
        "http://127.0.0.1:$1/api/v1/status" >"$2"
}
summary() {
    local rps p99 errors
    rps=$(awk '/Requests\/sec/ {print $2}' "$1")
    p99=$(awk '$1 == "99%" {print $2}' "$1")
    errors=$(awk '/Non-2xx|Socket errors/ {print}' "$1" | tr '\n' ' ')
    printf '%-8s %10s req/s   p99 %-9s %s\n' "$2" "$rps" "$p99" "$errors"
}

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
