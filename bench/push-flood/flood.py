#!/usr/bin/env python3
"""One push-event flood against a running Tonewick and what it costs.

  flood.py <app pid> <fake receiver base URL> <api base URL> <token> <rate> <seconds> [kind]

Sends datagrams from the receiver's address (127.0.0.1) to the port the app registered with the
fake receiver, <rate> datagrams a second for <seconds>, while a client reads GET /api/v1/status
one request after another on fresh connections. The kind of flood:
  identical  {"main":{"status_updated":true}} again and again (the default)
  varied     no two datagrams alike: in turn a volume, a mute, a play position, an input, a
             play-info flag and a name flag of the receiver's own device id, an event of
             another device id, one with an unknown key, and text that is not JSON, each with
             a counter in it
Prints the app's processor time over the flood (as a share of one core), the status reads'
latencies, the receiver requests the flood caused, the app's open descriptors and its resident
memory.
"""
import http.client
import json
import socket
import sys
import threading
import time
import urllib.request

DATAGRAM = b'{"main":{"status_updated":true}}'
DEVICE_ID = "00A0DE1928A1"  # the RX-A4A replies' device id
STATUS_TIMEOUT = 10.0
TAIL_SECONDS = 30.0


def fake_requests(base):
    with urllib.request.urlopen(base + "/__fake/requests", timeout=10) as reply:
        return json.loads(reply.read())


def registered_port(base):
    for request in reversed(fake_requests(base)):
        port = request["headers"].get("x-appport")
        if port:
            return int(port)
    return None


def descriptors(pid):
    import os
    return len(os.listdir("/proc/%d/fd" % pid))


def resident_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


class StatusClient(threading.Thread):
    """Reads the status one request after another; each read is a new connection."""

    def __init__(self, api, token):
        super().__init__(daemon=True)
        host, port = api.split("//", 1)[1].split(":")
        self.host, self.port, self.token = host, int(port), token
        self.latencies, self.failures, self.reasons = [], 0, {}
        self.stop = threading.Event()

    def run(self):
        while not self.stop.is_set():
            started = time.monotonic()
            try:
                connection = http.client.HTTPConnection(self.host, self.port, timeout=STATUS_TIMEOUT)
                connection.request("GET", "/api/v1/status", headers={"Authorization": "Bearer " + self.token})
                reply = connection.getresponse()
                body = reply.read()
                connection.close()
                ok = reply.status == 200
                reason = "HTTP %d %s" % (reply.status, body[:160].decode(errors="replace"))
            except OSError as error:
                ok, reason = False, type(error).__name__
            elapsed = time.monotonic() - started
            if ok:
                self.latencies.append(elapsed)
            else:
                self.failures += 1
                self.reasons[reason] = self.reasons.get(reason, 0) + 1
                self.latencies.append(max(elapsed, STATUS_TIMEOUT))
            time.sleep(0.01)


def varied_datagram(n):
    """The n-th datagram of the varied flood: never the same bytes twice."""
    shape = n % 9
    if shape == 0:
        return b'{"main":{"volume":%d},"device_id":"%s"}' % (n % 161, DEVICE_ID.encode())
    if shape == 1:
        return b'{"main":{"mute":%s},"device_id":"%s","seq":%d}' % (b"true" if n % 2 else b"false", DEVICE_ID.encode(), n)
    if shape == 2:
        return b'{"netusb":{"play_time":%d},"device_id":"%s"}' % (n, DEVICE_ID.encode())
    if shape == 3:
        return b'{"main":{"input":"%s"},"device_id":"%s","seq":%d}' % (b"net_radio" if n % 2 else b"server", DEVICE_ID.encode(), n)
    if shape == 4:
        return b'{"netusb":{"play_info_updated":true},"device_id":"%s","seq":%d}' % (DEVICE_ID.encode(), n)
    if shape == 5:
        return b'{"system":{"name_text_updated":true},"device_id":"%s","seq":%d}' % (DEVICE_ID.encode(), n)
    if shape == 6:
        return b'{"main":{"volume":%d,"status_updated":true},"device_id":"%012X"}' % (n % 161, n)
    if shape == 7:
        return b'{"main":{"status_updated":true},"x%d":[%d,{"y":"%d"}]}' % (n, n, n)
    return b'not json %d' % n


def datagrams(kind):
    if kind == "identical":
        return lambda n: DATAGRAM
    if kind == "varied":
        return varied_datagram
    sys.exit("flood.py: unknown kind %r (identical or varied)" % kind)


def cpu_seconds(pid):
    """User and system time of every thread of the process so far, in seconds."""
    import os
    with open("/proc/%d/stat" % pid) as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def percentile(values, p):
    if not values:
        return float("nan")
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(p / 100.0 * (len(ordered) - 1))))]


def main():
    pid, fake, api, token = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    rate, seconds = int(sys.argv[5]), float(sys.argv[6])
    kind = sys.argv[7] if len(sys.argv) > 7 else "identical"
    datagram = datagrams(kind)
    port = registered_port(fake)
    if not port:
        sys.exit("flood.py: the app has not registered an event port")

    rss_before, fds_before = resident_mb(pid), descriptors(pid)
    requests_before = len(fake_requests(fake))
    sender = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sender.bind(("127.0.0.1", 0))
    client = StatusClient(api, token)

    peak_fds, peak_rss, sent = fds_before, rss_before, 0
    cpu_before = cpu_seconds(pid)
    start = time.monotonic()
    client.start()
    next_sample = start
    while True:
        now = time.monotonic()
        if now - start >= seconds:
            break
        due = int((now - start) * rate)
        while sent < due:
            try:
                sender.sendto(datagram(sent), ("127.0.0.1", port))
            except OSError:
                pass  # the app's socket buffer is full: that datagram is lost, as on a LAN
            sent += 1
        if now >= next_sample:
            peak_fds = max(peak_fds, descriptors(pid))
            peak_rss = max(peak_rss, resident_mb(pid))
            next_sample = now + 0.1
        time.sleep(0.0005)
    end = time.monotonic()
    cpu_flood = cpu_seconds(pid) - cpu_before
    # Keep reading the status a little past the end: a backlog shows there.
    while time.monotonic() - end < 2.0:
        peak_fds = max(peak_fds, descriptors(pid))
        peak_rss = max(peak_rss, resident_mb(pid))
        time.sleep(0.1)
    client.stop.set()
    client.join(STATUS_TIMEOUT + 1)
    cpu_after = cpu_seconds(pid) - cpu_before - cpu_flood
    after_seconds = time.monotonic() - end
    # Watch until 30 s after the end: a backlog of the flood's work shows as receiver requests
    # and descriptors long after the last datagram.
    while time.monotonic() - end < TAIL_SECONDS:
        peak_fds = max(peak_fds, descriptors(pid))
        peak_rss = max(peak_rss, resident_mb(pid))
        time.sleep(0.5)
    rss_after, fds_after = resident_mb(pid), descriptors(pid)

    caused = [r for r in fake_requests(fake)[requests_before:] if r["path"].startswith("/YamahaExtendedControl/")]
    during = [r for r in caused if r["time"] <= end]
    soon_after = [r for r in caused if end < r["time"] <= end + 2.0]
    late = [r for r in caused if end + 2.0 < r["time"] <= end + 6.0]
    beyond = [r for r in caused if r["time"] > end + 6.0]
    latest = max((r["time"] - end for r in caused), default=0.0)
    by_path = {}
    for r in caused:
        name = r["path"].split("?")[0].replace("/YamahaExtendedControl/v1/", "")
        by_path[name] = by_path.get(name, 0) + 1

    ms = lambda s: "%.0f ms" % (s * 1000)
    print("flood: %s" % kind)
    print("datagrams sent: %d in %.1f s (%d/s asked)" % (sent, end - start, rate))
    print("app processor time: %.2f s over the flood = %.2f of a core; %.2f of a core in the %.1f s after it"
          % (cpu_flood, cpu_flood / (end - start), cpu_after / after_seconds, after_seconds))
    print("status reads: %d answered, %d failed %s; p50 %s, p99 %s, max %s (a failure counts as %.0f s)"
          % (len(client.latencies) - client.failures, client.failures, client.reasons or "",
             ms(percentile(client.latencies, 50)), ms(percentile(client.latencies, 99)),
             ms(max(client.latencies, default=0)), STATUS_TIMEOUT))
    print("receiver requests until 30 s after the end: %d in all; %d by the end of the flood, %d in the 2 s "
          "after it, %d from 2 to 6 s after it, %d later (the poller's own reads go on every 4 s); the last "
          "%.1f s after the end" % (len(caused), len(during), len(soon_after), len(late), len(beyond), latest))
    print("  by request: %s" % ", ".join("%s %d" % item for item in sorted(by_path.items(), key=lambda i: -i[1])))
    print("descriptors: %d before, %d at most, %d 30 s after the end" % (fds_before, peak_fds, fds_after))
    print("resident memory: %.1f MB before, %.1f MB at most, %.1f MB 30 s after the end (growth %.1f MB)"
          % (rss_before, peak_rss, rss_after, peak_rss - rss_before))
    answered = len(client.latencies) - client.failures
    print("aims: processor %.2f of a core over the flood (<= 0.3); status p99 %s (< 250 ms); receiver requests by 2 s after the end %d (<= 400), of which up to %d "
          "the client's own status reads; requests 2 to 6 s after the end %d (the poller's own read may be one); "
          "descriptors at most %d (< 200); memory growth %.1f MB (< 30 MB)"
          % (cpu_flood / (end - start), ms(percentile(client.latencies, 99)), len(during) + len(soon_after), answered, len(late), peak_fds,
             peak_rss - rss_before))


if __name__ == "__main__":
    main()
