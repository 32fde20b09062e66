#!/bin/sh
# Runs a command in a new network namespace that has the loopback interface plus one veth
# pair whose end tw0 holds 10.213.0.1/24 (a local address that is not loopback), so a test can
# be a caller from "another machine" without leaving this host.
# Usage: in-network-namespace.sh <command> [args...]
set -eu
# 77: this machine does not let us make a network namespace (not root, no user namespaces).
unshare -n true 2>/dev/null || { echo "in-network-namespace.sh: cannot create a network namespace" >&2; exit 77; }
exec unshare -n sh -c '
set -e
ip link set lo up
ip link add tw0 type veth peer name tw1
ip addr add 10.213.0.1/24 dev tw0
ip link set tw1 up
ip link set tw0 up
exec "$@"' sh "$@"
