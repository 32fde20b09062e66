#!/usr/bin/env bash
# The local API server while slow and idle callers try to lock everyone out: how long a real
# caller's GET /api/v1/status (curl, a new connection each time) takes while 500 callers each
# send one header byte every 3 s, and while 2000 callers connect and send nothing. Every
# attacker connects again as soon as it is closed. The server holds 256 connections with a
# 10 s arrival limit each; when it is full, a new caller takes the place of the one that has
# waited longest for its request.
#
#   bench/slow-callers.sh [slow callers] [idle callers] [seconds per attack]
# Needs python3, curl, and a descriptor limit above the caller counts (ulimit -n).
set -euo pipefail
slow=${1:-500}
idle=${2:-2000}
seconds=${3:-20}
here=$(cd "$(dirname "$0")" && pwd)
ulimit -n $((slow + idle + 1024)) 2>/dev/null || true
source "$here/bench-common.sh"
build_api_server "$work/api_server"

token=$(python3 -c 'import secrets; print(secrets.token_urlsafe(32))')
port=$(free_port)
"$work/api_server" "$port" "$token" >"$work/api.out" 2>"$work/api.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$work/api.out" ]] && break; sleep 0.05; done

# One line per attack: requests answered 200 of those sent, median and slowest time.
measure() {
    local label=$1 end=$((SECONDS + seconds - 2))
    : >"$work/times"
    while ((SECONDS < end)); do
        curl -s -o /dev/null --max-time 30 -w '%{http_code} %{time_total}\n' \
            -H "Authorization: Bearer $token" "http://127.0.0.1:$port/api/v1/status" >>"$work/times" || true
        sleep 0.25
    done
    sort -k2 -n "$work/times" | awk -v label="$label" '
        { t[NR] = $2; if ($1 == "200") ok++ }
        END { printf "%-28s %3d/%-3d answered 200   median %7.1f ms   slowest %7.1f ms\n",
              label, ok, NR, t[int((NR + 1) / 2)] * 1000, t[NR] * 1000 }'
}

measure "no attack"
for attack in "slow $slow" "idle $idle"; do
    set -- $attack
    python3 "$here/slow_callers.py" "$port" "$1" "$2" "$seconds" >"$work/attack.out" &
    attacker=$!
    pids+=($attacker)
    for _ in $(seq 200); do grep -q ready "$work/attack.out" && break; sleep 0.05; done
    measure "$2 $1 callers"
    wait "$attacker" || true
    sleep 11 # the attack's last connections reach their arrival limit
done
