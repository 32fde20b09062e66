#!/usr/bin/env bash
# A scene file at the size bound (FileSceneStore::kLargestFile) holds nothing else up: while one
# caller sends scene requests on it back to back, GET /status, tonewickctl and D-Bus calls are
# timed and the app's resident memory is sampled. `tonewick --mock` runs offscreen on a private
# session bus with private XDG folders, once per scene file: none (the anchor), a compact file of
# exactly the bound (the most scenes a readable file holds), and a file as Tonewick writes it
# (pretty-printed) filling the bound. Each run has four phases: idle, "list" (GET /scenes),
# "reread" (each GET /scenes/<name> after another program replaced the file, so the whole file
# is read and decoded again), "save" (POST /scenes, so the whole file is encoded and written).
# bench/big-scenes/probe.py makes the files and runs each phase.
#
#   bench/big-scenes.sh [build-dir] [seconds per phase] [bound in bytes]
#
# Defaults: build-bench (built in Release mode when it has no program), 6 s, the bound in
# ReceiverAPI/FileSceneStore.h. The target: every probe's max under 0.5 s and the largest RSS
# under 500 MB. Needs dbus-run-session and gdbus (as the tests do).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/.." && pwd)

if [[ ${1:-} == --run ]]; then
    # One run on a private session bus: --run <file kind> <build dir> <seconds> <bound>.
    kind=$2 build_dir=$3 seconds=$4 bound=$5
    source "$here/bench-common.sh" # the scratch folder, cleanup, free_port
    export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
    export QT_QPA_PLATFORM=offscreen
    unset XCTestConfigurationFilePath XCTestBundlePath WAYLAND_DISPLAY DISPLAY
    mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME/Tonewick" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    token=$(python3 -c 'import secrets; print(secrets.token_urlsafe(32))')
    api_port=$(free_port)
    printf '[General]\napiEnabled=true\napiPort=%s\napiMockToken=%s\n' "$api_port" "$token" \
        >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"
    scene_file=$XDG_DATA_HOME/Tonewick/scenes-mock.json
    if [[ $kind == none ]]; then
        echo "scenes 0"
    else
        python3 "$here/big-scenes/probe.py" make "$kind" "$bound" "$scene_file"
        echo "bytes $(stat -c %s "$scene_file")"
    fi
    "$build_dir/bin/tonewick" --mock >"$work/tonewick.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    for _ in $(seq 200); do
        [[ $(curl -s -o /dev/null -w '%{http_code}' -H "Authorization: Bearer $token" \
            "http://127.0.0.1:$api_port/api/v1/status") == 200 ]] && break
        sleep 0.05
    done
    sleep 2 # the start-up's own scene list read and the first polls settled
    for load in idle list reread save; do
        [[ $kind == none && $load == reread ]] && continue # no file to read again
        echo "phase $load"
        python3 "$here/big-scenes/probe.py" phase "$load" "$seconds" "$app_pid" \
            "http://127.0.0.1:$api_port/api/v1" "$token" "$scene_file" "$build_dir/bin/tonewickctl"
        kill -0 "$app_pid" 2>/dev/null || { echo "tonewick ended during the run" >&2; cat "$work/tonewick.log" >&2; exit 1; }
    done
    echo "hwm $(awk '/^VmHWM:/ {printf "%.0f", $2 / 1024}' "/proc/$app_pid/status")"
    exit 0
fi

build_dir=${1:-$source_dir/build-bench}
seconds=${2:-6}
# The bound as the source states it ("qint64(1) << 20" and the like), evaluated by the shell.
bound=${3:-$(( $(sed -n 's/.*kLargestFile = \(.*\);/\1/p' "$source_dir/ReceiverAPI/FileSceneStore.h" | sed 's/qint64(\([0-9]*\))/\1/g') ))}
if [[ ! -x $build_dir/bin/tonewick || ! -x $build_dir/bin/tonewickctl ]]; then
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
    cmake --build "$build_dir" --target tonewick tonewickctl >/dev/null
fi
build_dir=$(cd "$build_dir" && pwd)

source "$here/bench-common.sh"
describe_run "$build_dir"
echo "commit: $(git -C "$source_dir" rev-parse --short HEAD)$(git -C "$source_dir" diff --quiet HEAD -- . ':!bench' || echo ' (with changes)')"
echo "bound $bound bytes; ${seconds} s a phase; each probe: count, p50 / max seconds (failed calls)"
for kind in none compact pretty; do
    out=$work/$kind.out
    if ! dbus-run-session -- "$0" --run "$kind" "$build_dir" "$seconds" "$bound" >"$out" 2>"$work/$kind.err"; then
        echo "$kind: the run failed" >&2
        cat "$work/$kind.err" >&2
        exit 1
    fi
    echo
    echo "scene file: $kind, $(awk '$1 == "scenes" && NF == 2 {print $2}' "$out") scenes$(awk '$1 == "bytes" {print ", " $2 " bytes"}' "$out")"
    python3 - "$out" <<'EOF'
import sys
rows, phase = [], None
columns = ["status", "ctl_inputs", "ctl_scenes", "dbus_inputs", "dbus_scenes"]
for line in open(sys.argv[1]):
    words = line.split()
    if not words:
        continue
    if words[0] == "phase":
        phase = {"name": words[1]}
        rows.append(phase)
    elif phase is not None and words[0] in columns:
        count, p50, top, failed = words[1:5]
        phase[words[0]] = f"{p50}/{top}" + (f" ({failed})" if failed != "0" else "")
    elif phase is not None and words[0] == "scenes" and len(words) == 5:
        phase["scenes"] = f"{words[1]}x {words[2]}/{words[3]} {words[4]}"
    elif phase is not None and words[0] == "rss":
        phase["rss"] = words[1]
    elif words[0] == "hwm":
        hwm = words[1]
print(f"{'phase':8} {'scene requests':26} " + " ".join(f"{c:>12}" for c in columns) + f" {'RSS MB':>7}")
for p in rows:
    print(f"{p['name']:8} {p.get('scenes', '-'):26} " + " ".join(f"{p.get(c, '-'):>12}" for c in columns)
          + f" {p.get('rss', '-'):>7}")
print(f"peak RSS (VmHWM): {hwm} MB")
EOF
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
