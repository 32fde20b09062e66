# Sourced by the API server benchmarks: a scratch folder removed at exit with every process
# listed in `pids`, and the benchmark's server (bench/api-server/main.cpp, the real server and
# router over a scripted receiver) built in Release mode.
#   build_api_server <output binary>
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

build_api_server() {
    local here source_dir build_dir
    here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
    source_dir=$(cd "$here/.." && pwd)
    build_dir=$source_dir/build-bench
    cmake -S "$source_dir" -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTONEWICK_TESTS=OFF >/dev/null
    cmake --build "$build_dir" --target tw_ReceiverAPI tw_platform >/dev/null
    c++ -std=c++20 -O2 -fPIC -I"$source_dir" "$here/api-server/main.cpp" -o "$1" \
        "$build_dir/libtw_ReceiverAPI.a" "$build_dir/libtw_platform.a" \
        $(pkg-config --cflags --libs Qt6Network Qt6DBus Qt6Gui Qt6Core libsecret-1 libcrypto libpulse avahi-client) \
        -I/usr/include/qcoro6 -I/usr/include/qcoro6/qcoro -I/usr/include/qcoro6/QCoro -lQCoro6Core -lQCoro6Network -lQCoro6DBus -pthread
}

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
