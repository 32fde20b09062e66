#!/bin/sh
# Runs a command in network and mount namespaces of its own, where the system's resolver asks
# the name server at 127.0.0.1 with a stock resolver's patience (5 s a try, two tries: 10 s for
# a name that gets no answer). The command plays that name server: it binds UDP 127.0.0.1:53
# and never answers, so a look-up of any name outside /etc/hosts takes the resolver's whole
# time-out.
# Usage: with-silent-name-server.sh <command> [args...]
set -eu
# 77: this machine does not let us make the namespaces (not root, no user namespaces).
unshare -n -m true 2>/dev/null || {
    echo "with-silent-name-server.sh: cannot create network and mount namespaces" >&2
    exit 77
}
exec unshare -n -m --propagation private sh -c '
set -eu
ip link set lo up
dir=$(mktemp -d)
trap "rm -rf \"$dir\"" EXIT
printf "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n" >"$dir/resolv.conf"
mount --bind "$dir/resolv.conf" /etc/resolv.conf
"$@"' sh "$@"
