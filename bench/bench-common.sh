# Sourced by the benchmarks: a scratch folder removed at exit with every process listed in
# `pids`, a free loopback port, and Release builds of the benchmark programs.
work=$(mktemp -d)
pids=()
cleanup() {
    # Children first: a dbus-run-session killed alone leaves its bus daemon running.
    for pid in "${pids[@]}"; do
        pkill -P "$pid" 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Builds a benchmark program from its sources and the libraries it needs (CMake targets, most
# dependent first), all in Release mode.
#   build_bench_program <output binary> "<targets>" <source>...
build_bench_program() {
    local output=$1 targets=$2 here source_dir build_dir libraries=()
    shift 2
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    source_dir=$(cd "$here/.." && pwd)
    build_dir=$source_dir/build-bench
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
    # shellcheck disable=SC2086
    cmake --build "$build_dir" --target $targets >/dev/null
    for target in $targets; do libraries+=("$build_dir/lib$target.a"); done
    c++ -std=c++20 -O2 -fPIC -I"$source_dir" "$@" -o "$output" "${libraries[@]}" \
        $(pkg-config --cflags --libs Qt6Network Qt6DBus Qt6Gui Qt6Core libsecret-1 libcrypto libpulse avahi-client) \
        -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro -I/usr/include/qcoro6/QCoro -lQCoro6Core -lQCoro6Network -lQCoro6DBus -pthread
}

# The API server of the benchmarks: the real server and router over a scripted receiver.
build_api_server() {
    local here
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    build_bench_program "$1" "tw_ReceiverAPI tw_platform" "$here/api-server/main.cpp"
}

# describe_run <build dir>: what a run measured on, before its figures: the build and its type,
# the processor and the load average.
describe_run() {
    local type
    type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$1/CMakeCache.txt" 2>/dev/null)
    echo "build: $(cd "$1" && pwd), type ${type:-unset}; $(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n1), $(nproc) threads"
    echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# start_private_display [WxH]: private home folders and a private Xvfb (1600x1200 unless given)
# for a whole-app benchmark on X (DISPLAY is set; Qt uses xcb); the server stops at exit.
start_private_display() {
    local size=${1:-1600x1200}
    export HOME=$work XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/run
    export QT_QPA_PLATFORM=xcb
    unset XCTestConfigurationFilePath XCTestBundlePath WAYLAND_DISPLAY
    mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
    chmod 700 "$XDG_RUNTIME_DIR"
    local display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    export DISPLAY=$display
    private_display=$display
    for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
}

# start_app_on_fake_receiver <tonewick binary> <script name> [app argument...]: the fake
# receiver (RX-A4A's replies) on loopback and the app connected to it with its local API on,
# inside the private Secret Service the caller runs in; on the private display when one runs,
# offscreen otherwise. Sets receiver, api_port, app_pid and token; the app has registered for
# push events and settled when it returns.
start_app_on_fake_receiver() {
    local app=$1 name=$2 source_dir registered
    shift 2
    source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
    if [[ -n ${private_display:-} ]]; then export QT_QPA_PLATFORM=xcb; else export QT_QPA_PLATFORM=offscreen; fi
    mkdir -p "$XDG_CONFIG_HOME/plomet" "$XDG_DATA_HOME"
    python3 "$source_dir/tests/fakes/fake_receiver.py" --folder "$source_dir/tests/data/realdata/yxc/RX-A4A" \
        >"$work/fake.out" 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do grep -q listening "$work/fake.out" && break; sleep 0.05; done
    receiver=$(awk '/listening/ {print $2}' "$work/fake.out")
    api_port=$(free_port)
    printf '[General]\nreceiverHost=%s\napiEnabled=true\napiPort=%s\n' "$receiver" "$api_port" \
        >"$XDG_CONFIG_HOME/plomet/Tonewick.conf"
    "$app" "$@" >"$work/tonewick.log" 2>&1 &
    app_pid=$!
    pids+=("$app_pid")
    token=
    for _ in $(seq 200); do
        token=$(secret-tool lookup service com.plomet.Tonewick.api account bearer-token 2>/dev/null || true)
        registered=$(curl -s "http://$receiver/__fake/requests" | grep -c -i 'x-appport' || true)
        [[ -n $token && $registered -gt 0 ]] && break
        sleep 0.1
    done
    [[ -n $token ]] || { echo "$name: the app did not start its API" >&2; cat "$work/tonewick.log" >&2; exit 1; }
    sleep 2 # let the connect and the first polls settle
}
