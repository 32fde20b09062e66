#!/usr/bin/env python3
"""Driver of bench/push-pixels.sh: sends push datagrams and times each one to the first
change of the watched window's pixels (an X DAMAGE event seen by xwatch).

  push_pixels.py app PORT FAKE_ADDRESS DAMAGE_FILE COUNT
      datagrams {"main":{"volume":N}} to Tonewick's push port; before each, the fake receiver
      takes the same volume, so a status poll in between shows the same knob
  push_pixels.py label PORT - DAMAGE_FILE COUNT
      the same datagram text to the label program

Prints "latency <ms>" for each datagram (or "missed" when no damage followed within 1 s), or
"raced" when Tonewick read the receiver's status between the fake taking the new volume and the
datagram (its poll already showed the value, so the datagram changed no pixel).
"""
import json
import random
import socket
import sys
import time
import urllib.request

kind, port, fake, damage_file, count = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
sends = []
window_starts = []  # monotonic time at which the fake took each datagram's volume
window_ends = []  # monotonic time of each datagram
for i in range(count):
    volume = 60 + (i % 2) * 20 + (i // 2) % 10  # a new value every time, alternating far apart
    datagram = ('{"main":{"volume":%d}}' % volume).encode()
    window_starts.append(time.monotonic())
    if kind == "app":
        db = -80.5 + 0.5 * volume
        base = "http://%s/YamahaExtendedControl/v1/main/" % fake
        urllib.request.urlopen(base + "setVolume?volume=%d" % volume).read()
        urllib.request.urlopen(base + "setActualVolume?value=%s" % db).read()
    time.sleep(0.05)  # whatever the previous datagram caused has settled
    window_ends.append(time.monotonic())
    sent = time.time()
    sock.sendto(datagram, ("127.0.0.1", port))
    sends.append(sent)
    time.sleep(0.15 + random.random() * 0.1)
time.sleep(1.0)

damages = []
with open(damage_file) as f:
    for line in f:
        parts = line.split()
        if len(parts) == 2 and parts[0] == "damage":
            damages.append(float(parts[1]))
damages.sort()
status_reads = []  # the fake's monotonic times of Tonewick's status reads
if kind == "app":
    with urllib.request.urlopen("http://%s/__fake/requests" % fake) as reply:
        status_reads = [r["time"] for r in json.load(reply) if r["path"].endswith("/main/getStatus")]
for sent, start, end in zip(sends, window_starts, window_ends):
    if any(start <= t <= end for t in status_reads):
        print("raced")
        continue
    following = [d for d in damages if d >= sent]
    if following and following[0] - sent < 1.0:
        print("latency %.3f" % (1000.0 * (following[0] - sent)))
    else:
        print("missed")
