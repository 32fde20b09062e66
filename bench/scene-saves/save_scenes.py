#!/usr/bin/env python3
"""Saves many scenes through the local API of a running Tonewick and measures its processor time
during the saves and at idle after them, from /proc/<pid>/stat (user + system time of all its
threads).

  save_scenes.py <pid> <api base URL> <token> <scenes> <parallel> <idle seconds>

Each scene is POST /api/v1/scenes with a name, power, an input and a volume, on a fresh
connection; `parallel` callers take the names one after another, in a shuffled order (fixed
seed), so that new names land all over the sorted list. Prints "key value" lines:
  saves_seconds, saves_cpu (seconds), saves_failed, idle_cpu_1s (the first second after the last
  reply), idle_cpu (the whole idle window), busy_until (seconds after the last reply to the end
  of the last 0.1 s step in which the program used 30 ms or more), stored (GET scenes' count).
"""
import http.client
import json
import os
import random
import sys
import threading
import time

TICKS = os.sysconf("SC_CLK_TCK")
STEP = 0.1          # idle sampling step, seconds
BUSY_TICKS = 3      # a step with this many ticks (30 ms of 100 ms) or more is busy


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15 of the line; fields[0] here is field 3.
    return (int(fields[11]) + int(fields[12])) / TICKS


def request(api, token, method, path, body=None):
    host, port = api[len("http://"):].split(":")
    connection = http.client.HTTPConnection(host, int(port), timeout=60)
    try:
        headers = {"Authorization": "Bearer " + token}
        if body is not None:
            headers["Content-Type"] = "application/json"
        connection.request(method, path, body=body, headers=headers)
        reply = connection.getresponse()
        return reply.status, reply.read()
    except OSError as error:
        return 0, str(error).encode()
    finally:
        connection.close()


def save_all(api, token, count, parallel):
    names = ["Scene %04d" % i for i in range(count)]
    random.Random(50).shuffle(names)
    inputs = ["HDMI1", "HDMI2", "TUNER", "PHONO"]
    lock = threading.Lock()
    failures = []

    def caller():
        while True:
            with lock:
                if not names:
                    return
                name = names.pop()
            number = int(name.split()[1])
            scene = {"name": name, "power": "on", "input": inputs[number % len(inputs)],
                     "volumeDb": -60.0 + (number % 40) * 0.5}
            status, body = request(api, token, "POST", "/api/v1/scenes", json.dumps(scene))
            if status != 201:
                with lock:
                    failures.append((name, status, body[:200]))

    threads = [threading.Thread(target=caller) for _ in range(parallel)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return failures


def main():
    pid, api, token = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    count, parallel, idle_seconds = int(sys.argv[4]), int(sys.argv[5]), float(sys.argv[6])

    cpu0, t0 = cpu_seconds(pid), time.monotonic()
    failures = save_all(api, token, count, parallel)
    cpu1, t1 = cpu_seconds(pid), time.monotonic()

    # Idle: no caller; the program polls its receiver as it always does.
    samples = []
    last, deadline = cpu1, t1
    while deadline - t1 < idle_seconds - 1e-9:
        deadline += STEP
        time.sleep(max(0.0, deadline - time.monotonic()))
        now = cpu_seconds(pid)
        samples.append((time.monotonic() - t1, now - last))
        last = now
    busy_until = max((at for at, used in samples if used * TICKS >= BUSY_TICKS - 0.5), default=0.0)
    first_second = sum(used for at, used in samples if at <= 1.0 + STEP / 2)

    status, body = request(api, token, "GET", "/api/v1/scenes")
    stored = len(json.loads(body)["scenes"]) if status == 200 else -1

    print("saves_seconds %.1f" % (t1 - t0))
    print("saves_cpu %.2f" % (cpu1 - cpu0))
    print("saves_failed %d" % len(failures))
    for name, status, body in failures[:3]:
        print("failure %s: %d %s" % (name, status, body.decode(errors="replace")), file=sys.stderr)
    print("idle_cpu_1s %.2f" % first_second)
    print("idle_cpu %.2f" % (last - cpu1))
    print("busy_until %.1f" % busy_until)
    print("stored %d" % stored)


if __name__ == "__main__":
    main()
