#!/bin/sh
# Runs a command in a new network namespace that has the loopback interface plus one veth
# pair whose end tw0 holds 10.213.0.1/24 (a local address that is not loopback), so a test can
# be a caller from "another machine" without leaving this host.
# Usage: in-network-namespace.sh <command> [args...]
set -eu
exec unshare -n sh -c '
set -e
ip link set lo up
ip link add tw0 type veth peer name tw1
ip addr add 10.213.0.1/24 dev tw0
ip link set tw1 up
ip link set tw0 up
exec "$@"' sh "$@"
