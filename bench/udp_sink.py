#!/usr/bin/env python3
"""A UDP sink on loopback for the sender benches' anchors: prints the port it took, then
swallows every datagram until it is stopped."""
import socket

s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
s.bind(("127.0.0.1", 0))
print(s.getsockname()[1], flush=True)
while True:
    s.recv(2048)
