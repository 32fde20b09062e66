#!/usr/bin/env bash
# Many scenes saved through the local API while the settings window shows the scene list: the
# whole application's processor time during the saves and at idle after them, beside the same
# run with the settings window closed (the anchor). Each run starts Tonewick afresh under a
# private Xvfb on the fake receiver of the tests (RX-A4A's replies, loopback), with an empty
# scene file and the API token in a private Secret Service; "open" opens Settings with a second
# launch (`tonewick --settings`), "open-a11y" does the same with the accessibility bridge on
# (a private AT-SPI bus), as under a screen reader. The saves come from
# bench/scene-saves/save_scenes.py: POST /api/v1/scenes, `parallel` callers at a time.
#
#   bench/scene-saves.sh [build-dir] [scenes] [idle seconds] [modes]
#
# Defaults: build-bench (built in Release mode when it has no program), 1000 scenes, 20 s,
# modes "closed open open-a11y". Needs Xvfb, gnome-keyring and secret-tool (as the tests do).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)
parallel=20

if [[ ${1:-} == --run ]]; then
    # One run, inside its own Secret Service: --run <mode> <app> <scenes> <idle seconds>.
    mode=$2 app=$3 scenes=$4 idle=$5
    source "$here/bench-common.sh" # the scratch folder, cleanup, the display and the app
    x11() { python3 "$source_dir/tests/scripts/x11-tool.py" "$@"; }
    start_private_display
    if [[ $mode == open-a11y ]]; then
        /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
        pids+=($!)
        export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
    fi
    start_app_on_fake_receiver "$app" scene-saves.sh
    if [[ $mode != closed ]]; then
        "$app" --settings >>"$work/second.log" 2>&1 || { echo "the second launch failed" >&2; cat "$work/second.log" >&2; exit 1; }
        for _ in $(seq 100); do x11 viewable "Tonewick Settings" >/dev/null 2>&1 && break; sleep 0.1; done
        x11 viewable "Tonewick Settings" >/dev/null || { echo "Settings did not open" >&2; exit 1; }
        sleep 2 # let the window settle and list the (no) scenes
    fi
    echo "load $(cut -d' ' -f1 /proc/loadavg)"
    python3 "$here/scene-saves/save_scenes.py" "$app_pid" "http://127.0.0.1:$api_port" "$token" \
        "$scenes" "$parallel" "$idle"
    kill -0 "$app_pid" 2>/dev/null || { echo "tonewick ended during the run" >&2; cat "$work/tonewick.log" >&2; exit 1; }
    exit 0
fi

build_dir=${1:-$source_dir/build-bench}
scenes=${2:-1000}
idle=${3:-20}
modes=${4:-closed open open-a11y}
if [[ ! -x $build_dir/bin/tonewick ]]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
    cmake --build "$build_dir" --target tonewick >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)
app=$build_dir/bin/tonewick

source "$here/bench-common.sh"
describe_run "$build_dir"
echo "commit: $(git -C "$source_dir" rev-parse --short HEAD)$(git -C "$source_dir" diff --quiet HEAD -- . ':!bench' || echo ' (with changes)')"
echo "$scenes scenes, $parallel at a time; idle window ${idle} s"
echo
printf '%-10s %6s %9s %10s %7s %12s %10s %10s %7s\n' mode load "saves s" "saves CPU" failed "idle CPU 1s" "idle CPU" "busy until" stored
for mode in $modes; do
    out=$work/$mode.out
    if ! "$source_dir/tests/scripts/with-secret-service.sh" "$0" --run "$mode" "$app" "$scenes" "$idle" >"$out" 2>"$work/$mode.err"; then
        echo "$mode: the run failed" >&2
        cat "$work/$mode.err" >&2
        exit 1
    fi
    value() { awk -v key="$1" '$1 == key {print $2}' "$out"; }
    printf '%-10s %6s %9s %9ss %7s %11ss %9ss %9ss %7s\n' "$mode" "$(value load)" "$(value saves_seconds)" \
        "$(value saves_cpu)" "$(value saves_failed)" "$(value idle_cpu_1s)" "$(value idle_cpu)" \
        "$(value busy_until)" "$(value stored)"
    grep -h '^failure' "$work/$mode.err" >&2 || true
done
