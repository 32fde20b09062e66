#!/usr/bin/env python3
"""Commands and status reads of a running Tonewick against a slow receiver.

  measure.py <fake receiver base URL> <api base URL> <token> <tonewickctl> <rounds>

Phase 1: the fake's status replies take 1.5 s; 8 clients read GET /api/v1/status one request
after another on fresh connections. Each round times `tonewickctl volume -- -45` and
`tonewickctl mute` (then `unmute`, untimed), and reports what reached the receiver.
Phase 2: status replies take 2 s; 10 parallel GET /status, alone, then beside the 8 pollers.
"""
import http.client
import json
import os
import subprocess
import sys
import threading
import time
import urllib.request

POLLERS = 8
PARALLEL = 10
READ_TIMEOUT = 30.0


def control(base, name, **items):
    query = "&".join("%s=%s" % item for item in items.items())
    with urllib.request.urlopen("%s/__fake/%s?%s" % (base, name, query), timeout=10) as reply:
        return json.loads(reply.read())


def status_read(api, token):
    """(HTTP status, seconds) of one GET /api/v1/status on a fresh connection."""
    host, port = api[len("http://"):].split(":")
    started = time.monotonic()
    connection = http.client.HTTPConnection(host, int(port), timeout=READ_TIMEOUT)
    try:
        connection.request("GET", "/api/v1/status", headers={"Authorization": "Bearer " + token})
        reply = connection.getresponse()
        body = reply.read()
        return reply.status, time.monotonic() - started, body
    except OSError as error:
        return 0, time.monotonic() - started, str(error).encode()
    finally:
        connection.close()


class Pollers:
    def __init__(self, api, token, count):
        self.api, self.token = api, token
        self.stop = threading.Event()
        self.lock = threading.Lock()
        self.results = []
        self.threads = [threading.Thread(target=self.run, daemon=True) for _ in range(count)]

    def run(self):
        while not self.stop.is_set():
            status, seconds, _ = status_read(self.api, self.token)
            with self.lock:
                self.results.append((status, seconds))

    def __enter__(self):
        for thread in self.threads:
            thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        for thread in self.threads:
            thread.join()

    def summary(self):
        with self.lock:
            results = list(self.results)
        codes = {}
        for status, _ in results:
            codes[status] = codes.get(status, 0) + 1
        times = sorted(seconds for _, seconds in results)
        pick = lambda q: times[min(len(times) - 1, int(q * len(times)))] if times else float("nan")
        return "%d reads, codes %s, p50 %.2f s, p99 %.2f s, max %.2f s" % (
            len(results), json.dumps(codes, sort_keys=True), pick(0.5), pick(0.99), times[-1] if times else 0)


def timed(command):
    started = time.monotonic()
    done = subprocess.run(command, capture_output=True, text=True, timeout=60)
    return time.monotonic() - started, done.returncode, (done.stdout + done.stderr).strip()


def sets_since(receiver, count):
    sent = []
    for request in control(receiver, "requests")[count:]:
        name = request["path"].rsplit("/", 1)[-1]
        if name.startswith("set"):
            sent.append("%s?%s" % (request["path"].split("/v1/", 1)[-1], request["query"]))
    return sent


def parallel_reads(api, token):
    results = [None] * PARALLEL

    def one(i):
        results[i] = status_read(api, token)

    threads = [threading.Thread(target=one, args=(i,)) for i in range(PARALLEL)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    codes = {}
    for status, _, _ in results:
        codes[status] = codes.get(status, 0) + 1
    failures = sorted({body.decode(errors="replace") for status, _, body in results if status != 200})
    return "codes %s, slowest %.2f s%s" % (json.dumps(codes, sort_keys=True), max(s for _, s, _ in results),
                                          ("; " + " | ".join(failures)) if failures else "")


def main():
    receiver, api, token, ctl, rounds = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5])
    print("load: %d API clients polling GET /status, one request per connection" % POLLERS)

    control(receiver, "delay", ms=1500, command="main/getStatus")
    print("status replies take 1.5 s")
    volume, mute = [], []
    with Pollers(api, token, POLLERS) as pollers:
        time.sleep(3)
        for round in range(1, rounds + 1):
            before = len(control(receiver, "requests"))
            seconds, code, said = timed([ctl, "volume", "--", "-45"])
            volume.append(seconds)
            print("  round %d: volume -- -45: %.2f s, exit %d (%s), sent %s" % (
                round, seconds, code, said, sets_since(receiver, before)))
            before = len(control(receiver, "requests"))
            seconds, code, said = timed([ctl, "mute"])
            mute.append(seconds)
            print("  round %d: mute: %.2f s, exit %d (%s), sent %s" % (
                round, seconds, code, said, sets_since(receiver, before)))
            timed([ctl, "unmute"])
            time.sleep(1)
        print("  pollers meanwhile: " + pollers.summary())
    print("volume: max %.2f s, mean %.2f s; mute: max %.2f s, mean %.2f s" % (
        max(volume), sum(volume) / len(volume), max(mute), sum(mute) / len(mute)))

    control(receiver, "delay", ms=2000, command="main/getStatus")
    print("status replies take 2 s")
    time.sleep(4)  # the earlier reads end
    print("  %d parallel GET /status, alone: %s" % (PARALLEL, parallel_reads(api, token)))
    with Pollers(api, token, POLLERS) as pollers:
        time.sleep(3)
        print("  %d parallel GET /status beside the %d pollers: %s" % (PARALLEL, POLLERS, parallel_reads(api, token)))
        time.sleep(2)
        print("  pollers meanwhile: " + pollers.summary())
    control(receiver, "delay", ms=0, command="main/getStatus")
    dump = os.environ.get("SLOW_RECEIVER_REQUESTS")
    if dump:  # every request the receiver got, for a closer look
        with open(dump, "w") as f:
            json.dump(control(receiver, "requests"), f)


if __name__ == "__main__":
    main()
