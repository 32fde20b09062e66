# Sourced by the API benchmarks under load, after bench-common.sh (the scratch folder and
# free_port): nginx serving one JSON reply as /api/v1/status with `keepalive_requests 1` and one
# worker, wrk with one request per connection, and the one-line summary of a wrk run. Expects
# $token, $seconds and $connections.

command -v wrk >/dev/null && command -v nginx >/dev/null ||
    { echo "$(basename "$0"): needs wrk and nginx (apt-get install wrk nginx-light)" >&2; exit 2; }

# start_nginx <json file>: serves the file's bytes; sets nginx_port.
start_nginx() {
    nginx_port=$(free_port)
    mkdir -p "$work/nginx/www" "$work/nginx/tmp"
    cp "$1" "$work/nginx/www/status"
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
}

# start_nginx_beside <port>: nginx serving the bytes that the API at the port answers to
# GET /api/v1/status; stops the benchmark unless both answer 200.
start_nginx_beside() {
    curl -s -H "Authorization: Bearer $token" "http://127.0.0.1:$1/api/v1/status" >"$work/status.json"
    start_nginx "$work/status.json"
    local port code
    for port in "$1" "$nginx_port"; do
        code=$(status_code "$port")
        [[ $code == 200 ]] || { echo "$(basename "$0"): port $port answers $code" >&2; exit 1; }
    done
}

# status_code <port>: the HTTP status of GET /api/v1/status with the token.
status_code() {
    curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $token" "http://127.0.0.1:$1/api/v1/status"
}

# run_wrk <port> <output file>: GET /api/v1/status with the token, one request per connection.
run_wrk() {
    wrk -t2 -c"$connections" -d"${seconds}s" --latency -H "Authorization: Bearer $token" -H "Connection: close" \
        "http://127.0.0.1:$1/api/v1/status" >"$2"
}

# summary <wrk output> <name>: requests per second, p99 latency and any errors.
summary() {
    local rps p99 errors
    rps=$(awk '/Requests\/sec/ {print $2}' "$1")
    p99=$(awk '$1 == "99%" {print $2}' "$1")
    errors=$(awk '/Non-2xx|Socket errors/ {print}' "$1" | tr '\n' ' ')
    printf '%-8s %10s req/s   p99 %-9s %s\n' "$2" "$rps" "$p99" "$errors"
}

# ratio <wrk output> <wrk output>: the first rate as a multiple of the second.
ratio() {
    awk -v a="$(awk '/Requests\/sec/ {print $2}' "$1")" -v b="$(awk '/Requests\/sec/ {print $2}' "$2")" \
        'BEGIN { printf "%.2f", a / b }'
}
