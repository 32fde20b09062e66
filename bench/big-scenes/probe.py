#!/usr/bin/env python3
"""Big scene files: one phase of bench/big-scenes.sh.

    probe.py make <kind> <bound> <path>
        writes a valid scene file of typical scenes: "compact" (one line, as another program may
        write it, padded with spaces to exactly <bound> bytes) or "pretty" (as Tonewick writes
        it, names sorted, as many scenes as fit in <bound> bytes); prints "scenes <count>".

    probe.py phase <load> <seconds> <pid> <base url> <token> <scene file> <tonewickctl>
        while one caller sends scene requests of the kind <load> back to back ("idle": none),
        times GET /status, tonewickctl and D-Bus calls one after another, and samples the app's
        resident memory every 50 ms. Prints "key value" lines: per probe its count, p50 and max
        in seconds, the scene requests' count, p50, max and answers, and the largest RSS in MB.

Loads: "list" GET /scenes (the whole list as the reply); "reread" the file replaced by an
identical copy (an edit by another program) before each GET /scenes/<name>, so that each request
reads and decodes the whole file again; "save" POST /scenes replacing a scene with one of the
same size, so that each request encodes and writes the whole file.
"""
import http.client
import json
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
import urllib.parse

WORDS = ["Movie night", "Morning news", "Vinyl", "Dinner party", "Late jazz", "Game day",
         "Kids' cartoons", "Workout", "Podcast", "Quiet reading"]
INPUTS = ["HDMI1", "HDMI2", "HDMI3", "AV1", "TUNER", "Spotify", "AirPlay", "Net Radio"]
MODES = ["Straight", "Surround Decoder", "Hall in Vienna", "Standard", "Enhanced"]


def typical(i):
    """A scene as people keep them: a name, power, an input, a sound mode, a volume; every
    fifth sets the tone, every seventh is for zone 2."""
    scene = {"name": f"{WORDS[i % len(WORDS)]} {i}", "power": "on", "input": INPUTS[i % len(INPUTS)],
             "soundMode": MODES[i % len(MODES)], "volumeDb": -45 + (i % 40) / 2}
    if i % 5 == 0:
        scene["bass"] = 1.5
        scene["treble"] = -1
    if i % 7 == 0:
        scene["zone"] = "zone2"
    return scene


def number(value):
    """A number as Qt's JSON writer puts it: integral values without a fraction."""
    return str(int(value)) if float(value).is_integer() else repr(float(value))


def pretty(scene):
    """One scene as an element of Tonewick's file: keys sorted, four spaces a level."""
    lines = []
    for key in sorted(scene):
        value = scene[key]
        text = json.dumps(value, ensure_ascii=False) if isinstance(value, str) else number(value)
        lines.append(f'        "{key}": {text}')
    return "    {\n" + ",\n".join(lines) + "\n    }"


def make(kind, bound, path):
    count = 0
    if kind == "compact":
        parts, size = [], 2
        while True:
            piece = json.dumps(typical(count), separators=(",", ":"), ensure_ascii=False)
            if size + len(piece.encode()) + 1 > bound:
                break
            parts.append(piece)
            size += len(piece.encode()) + (1 if count else 0)
            count += 1
        text = ("[" + ",".join(parts)).encode()
        text += b" " * (bound - len(text) - 1) + b"]"
    else:
        scenes, size = [], 4  # "[\n" and "\n]\n"
        while True:
            piece = pretty(typical(count))
            if size + len(piece.encode()) + 2 > bound:
                break
            scenes.append((typical(count)["name"].casefold(), piece))
            size += len(piece.encode()) + (2 if count else 0)
            count += 1
        scenes.sort()
        text = ("[\n" + ",\n".join(piece for _, piece in scenes) + "\n]\n").encode()
    with open(path, "wb") as f:
        f.write(text)
    print("scenes", count)


class Caller:
    def __init__(self, base, token):
        url = urllib.parse.urlsplit(base)
        self.host, self.port, self.prefix = url.hostname, url.port, url.path
        self.headers = {"Authorization": "Bearer " + token, "Content-Type": "application/json"}

    def request(self, method, path, body=None):
        connection = http.client.HTTPConnection(self.host, self.port, timeout=120)
        try:
            connection.request(method, self.prefix + path, body=body, headers=self.headers)
            reply = connection.getresponse()
            reply.read()
            return reply.status
        finally:
            connection.close()


def resident_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def phase(load, seconds, pid, base, token, scene_file, ctl):
    caller = Caller(base, token)
    stop = threading.Event()
    scene_times, answers, peak = [], {}, [resident_mb(pid)]
    first = typical(0)["name"]
    quoted = urllib.parse.quote(first, safe="")
    copy = scene_file + ".copy"
    if load == "reread":
        shutil.copyfile(scene_file, copy)

    def scene_requests():
        volume = 0
        while not stop.is_set():
            started = time.monotonic()
            if load == "list":
                status = caller.request("GET", "/scenes")
            elif load == "reread":
                shutil.copyfile(copy, copy + ".new")
                os.replace(copy + ".new", scene_file)
                started = time.monotonic()
                status = caller.request("GET", "/scenes/" + quoted)
            else:
                volume ^= 1
                body = json.dumps({"name": first, "power": "on", "volumeDb": -30 - volume})
                status = caller.request("POST", "/scenes", body)
            scene_times.append(time.monotonic() - started)
            answers[status] = answers.get(status, 0) + 1

    def memory():
        while not stop.is_set():
            peak[0] = max(peak[0], resident_mb(pid))
            time.sleep(0.05)

    env = dict(os.environ)
    bus = ["gdbus", "call", "--session", "--dest", "com.plomet.Tonewick", "--object-path",
           "/com/plomet/Tonewick", "--method"]
    probes = {
        "status": lambda: caller.request("GET", "/status") == 200,
        "ctl_inputs": lambda: subprocess.run([ctl, "list", "inputs"], env=env, capture_output=True).returncode == 0,
        "ctl_scenes": lambda: subprocess.run([ctl, "list", "scenes"], env=env, capture_output=True).returncode == 0,
        "dbus_inputs": lambda: subprocess.run(bus + ["com.plomet.Tonewick.Automation1.SuggestedInputs"],
                                              capture_output=True).returncode == 0,
        "dbus_scenes": lambda: subprocess.run(bus + ["com.plomet.Tonewick.Automation1.SuggestedScenes"],
                                              capture_output=True).returncode == 0,
    }
    times = {name: [] for name in probes}
    failed = {name: 0 for name in probes}
    threads = [threading.Thread(target=memory)]
    if load != "idle":
        threads.append(threading.Thread(target=scene_requests))
    for t in threads:
        t.start()
    time.sleep(0.5)  # the scene requests under way
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        for name, probe in probes.items():
            started = time.monotonic()
            ok = probe()
            times[name].append(time.monotonic() - started)
            failed[name] += 0 if ok else 1
            time.sleep(0.05)
    stop.set()
    for t in threads:
        t.join()
    for name, values in times.items():
        print(f"{name} {len(values)} {statistics.median(values):.3f} {max(values):.3f} {failed[name]}")
    if scene_times:
        codes = ",".join(f"{code}x{n}" for code, n in sorted(answers.items()))
        print(f"scenes {len(scene_times)} {statistics.median(scene_times):.3f} {max(scene_times):.3f} {codes}")
    else:
        print("scenes 0 - - -")
    print(f"rss {peak[0]:.0f}")
    if os.path.exists(copy):
        os.remove(copy)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], int(sys.argv[3]), sys.argv[4])
    else:
        phase(sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), *sys.argv[5:9])
