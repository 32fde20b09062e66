#!/usr/bin/env bash
# Quitting Tonewick (run by hand, not in CI): the time from the Quit command to the process's
# end, and how long each part of stopping takes, over several runs of `tonewick --mock` under
# Xvfb. The Quit command is the main window's menu item "Quit Tonewick", pressed through the
# accessibility tree as a screen reader presses it: with the faceplate alone, and with the
# Spotify sheet up; then SIGTERM (a session's end, the same stop). The anchor, measured in the
# same run: an idle Qt hello-world window, from SIGTERM to its end.
#
#   bench/quit.sh [build-dir] [runs]
#
# The parts come from the program's own log ("stop: ..." lines of com.plomet.Tonewick.app at
# info level); "after main" is what is left between main's return and the process's end.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$(cd "${1:-$here/build}" && pwd)
runs=${2:-5}
bin=$build_dir/bin

# Everything below runs on a session bus of its own, which ends with the script.
if [ -z "${TONEWICK_BENCH_BUS:-}" ]; then
    exec dbus-run-session -- env TONEWICK_BENCH_BUS=1 "$0" "$@"
fi

# shellcheck source=bench-common.sh
. "$here/bench/bench-common.sh"
x11() { python3 "$here/tests/scripts/x11-tool.py" "$@"; }
atspi() { /usr/bin/python3 "$here/tests/scripts/atspi-tool.py" "$@"; }
fail() { echo "quit bench: $*" >&2; exit 1; }
now_ms() { date +%s%3N; }
# Waits up to 15 s for a command to succeed.
wait_for() {
    local end=$((SECONDS + 15))
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $end ] || return 1
        sleep 0.05
    done
}

start_private_display
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_LOGGING_RULES="com.plomet.Tonewick.app.info=true"

# One run: starts Tonewick with a fresh home, brings it to the state $1 names, stops it the way
# $2 names, and prints "total <ms>" and one "<part> <ms>" line per part.
run_once() {
    local state=$1 how=$2 home log pid requested ended
    home=$work/home-$RANDOM
    mkdir -p "$home/config/plomet" "$home/data" "$home/runtime" && chmod 700 "$home/runtime"
    log=$work/run.log
    HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
        "$bin/tonewick" --mock 2>"$log" &
    pid=$!
    wait_for x11 viewable class:tonewick || fail "the main window did not show"
    atspi find "$pid" "Main" >/dev/null || fail "the faceplate did not reach the accessibility tree"
    if [ "$state" = sheet ]; then
        atspi press "$pid" "Browse Spotify" || fail "could not open the Spotify sheet"
        wait_for x11 viewable Spotify || fail "the Spotify sheet did not show"
    fi
    sleep 1
    case $how in
        menu) atspi press "$pid" "Quit Tonewick" >/dev/null || fail "could not press Quit Tonewick" ;;
        term) kill -TERM "$pid" ;;
    esac
    wait "$pid" || true
    ended=$(now_ms)
    requested=$(sed -n 's/.*stop: quit requested at \([0-9]*\) ms.*/\1/p' "$log" | head -n1)
    [ -n "$requested" ] || { cat "$log" >&2; fail "no quit request in the log"; }
    echo "total $((ended - requested))"
    sed -n 's/.*stop: \(.*\) took \([0-9]*\) ms.*/\1|\2/p' "$log" | tr ' ' '_' | tr '|' ' '
    local last
    last=$(sed -n 's/.*(\([0-9]*\) ms since the request).*/\1/p' "$log" | tail -n1)
    echo "after_main $((ended - requested - ${last:-0}))"
}

# Median of the numbers on stdin.
median() { sort -n | awk '{a[NR] = $1} END {if (NR == 0) print "-"; else if (NR % 2) print a[(NR + 1) / 2]; else print int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
range() { sort -n | awk 'NR == 1 {lo = $1} {hi = $1} END {print lo "–" hi}'; }

echo "| stop | runs | total, median (range) | event loop's end | windows | services | last turns | desktop's sound | keychain | after main |"
echo "|---|---|---|---|---|---|---|---|---|---|"
for scenario in "faceplate menu" "sheet menu" "faceplate term"; do
    read -r state how <<<"$scenario"
    : >"$work/all"
    for _ in $(seq "$runs"); do run_once "$state" "$how" >>"$work/all"; done
    part() { awk -v k="$1" '$1 == k {print $2}' "$work/all" | median; }
    total=$(awk '$1 == "total" {print $2}' "$work/all")
    label="Quit Tonewick, $state"
    [ "$how" = term ] && label="SIGTERM, faceplate"
    echo "| $label | $runs | $(median <<<"$total") ms ($(range <<<"$total") ms) | $(part "the_event_loop's_end") | $(part closing_the_windows) | $(part stopping_the_services) | $(part the_last_turns_of_the_event_loop) | $(part "returning_the_desktop's_sound") | $(part "the_keychain's_last_write") | $(part after_main) |"
done

# The anchor: a hello-world Qt window's end after SIGTERM.
hello=$work/hello
c++ -std=c++20 -O2 -fPIC "$here/bench/hello/hello.cpp" -o "$hello" $(pkg-config --cflags --libs Qt6Widgets)
: >"$work/hello-times"
for _ in $(seq "$runs"); do
    "$hello" >"$work/hello.out" 2>/dev/null &
    hpid=$!
    wait_for test -s "$work/hello.out"
    sleep 0.5
    t0=$(now_ms)
    kill -TERM "$hpid"
    wait "$hpid" || true
    echo $(($(now_ms) - t0)) >>"$work/hello-times"
done
echo "| anchor: hello-world window, SIGTERM | $runs | $(median <"$work/hello-times") ms ($(range <"$work/hello-times") ms) | | | | | | | |"
echo "(all parts in ms, medians; build: $build_dir)"
