#!/usr/bin/env bash
# The receiver client against a receiver that misbehaves (the fault-injecting fake of the
# tests, tests/fakes/FaultyReceiver): for an endless chunked reply, an endless reply without
# framing and an endless header line, what the receiver got to send and this process's
# resident memory before, at its peak and after one request (the reply cap is 2 MiB); then
# how soon requests succeed again after 10 s of an endless header line.
#
#   bench/receiver-faults.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/bench-common.sh"
build_bench_program "$work/receiver_faults" "tw_receiver tw_ReceiverAPI tw_platform" \
    "$here/receiver-faults/main.cpp" "$here/../tests/fakes/FaultyReceiver.cpp"
QT_QPA_PLATFORM=offscreen "$work/receiver_faults"
