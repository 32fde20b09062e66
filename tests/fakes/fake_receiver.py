#!/usr/bin/env python3
"""A fake receiver for shell use and benchmarks, on a loopback address.

Serves one folder of replies named like "main_getStatus.json" (a model of
tests/data/realdata/yxc/ or resources/fixtures) under /YamahaExtendedControl/v1/, applies set
commands to its state, records every request, and sends push events to the registered port.

  tests/fakes/fake_receiver.py --folder tests/data/realdata/yxc/RX-A4A [--address 127.0.0.1] [--port 0]
                               [--first-status-file PATH] [--first-request-file PATH]

With --first-status-file it writes the wall-clock time (seconds since the epoch) at which the
first main/getStatus arrived to PATH, whole or not at all (for start-up timing);
--first-request-file does the same for the first control request of any kind.

It prints "listening <address>:<port>" once ready. Control (GET, answers JSON):
  /__fake/requests                 every request so far (method, path, query, headers, time, and
                                   ended: when its answer was written, absent while under way)
  /__fake/state?name=main_getStatus  the served state of one reply
  /__fake/delay?ms=N               delay every answer by N ms (0: off)
  /__fake/delay?ms=N&command=C     delay the answers to one command (main/getStatus) by N ms
                                   instead (0: back to the delay of every answer)
  /__fake/fail?status=N            answer every request with HTTP N (0: off)
  /__fake/code?code=N              answer every request with {"response_code":N} (0: off)
  /__fake/hang?on=1                read requests, never answer (on=0: off)
  /__fake/cut?path=P               close the connection after a request for the path P
                                   (/AlbumART/1.jpg) without an answer (&on=0: off)
  /__fake/art?path=P               answer a request for the path P with a small PNG image
                                   (a cover; &on=0: off)
  /__fake/event?json=<datagram>    send one datagram to the registered X-AppPort
"""
import argparse
import json
import math
import os
import socket
import sys
import threading
import time
import urllib.parse
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

PREFIX = "/YamahaExtendedControl/v1/"


def cover_png():
    """A 4x4 red PNG image."""
    def chunk(kind, data):
        body = kind + data
        return len(data).to_bytes(4, "big") + body + zlib.crc32(body).to_bytes(4, "big")
    header = (4).to_bytes(4, "big") * 2 + bytes([8, 2, 0, 0, 0])
    rows = b"".join(b"\x00" + b"\xff\x00\x00" * 4 for _ in range(4))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def write_time(target, now):
    """Writes a wall-clock time to target, whole or not at all."""
    partial = target + ".partial"
    with open(partial, "w") as f:
        f.write("%.6f\n" % now)
    os.replace(partial, target)


class Fake:
    def __init__(self, folder, address):
        self.lock = threading.Lock()
        self.files = {}
        for name in sorted(os.listdir(folder)):
            if name.endswith(".json"):
                with open(os.path.join(folder, name), "rb") as f:
                    self.files[name[:-5]] = f.read()
        self.requests = []
        self.delay_ms = 0
        self.command_delays_ms = {}  # "main/getStatus" -> ms
        self.fail_status = 0
        self.response_code = 0
        self.hang = False
        self.cut_paths = set()  # requests answered by closing the connection
        self.art_paths = set()  # requests answered with cover_png()
        self.registered = None  # (address, port)
        self.first_status_file = None  # written once, at the first main/getStatus
        self.first_request_file = None  # written once, at the first control request
        self.events = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        self.events.bind((address, 0))

    def note_first_arrivals(self, path, now):
        if self.first_request_file is not None and path.startswith(PREFIX):
            target, self.first_request_file = self.first_request_file, None
            write_time(target, now)
        if self.first_status_file is not None and path == PREFIX + "main/getStatus":
            target, self.first_status_file = self.first_status_file, None
            write_time(target, now)

    def state(self, name):
        try:
            value = json.loads(self.files.get(name, b"{}"))
            return value if isinstance(value, dict) else {}
        except ValueError:
            return {}

    def apply_set(self, group, name, query):
        value = lambda key: query.get(key, [""])[0]
        if group == "netusb":
            play = self.state("netusb_getPlayInfo")
            action = value("playback")
            if action in ("previous", "next"):
                play["play_time"] = 0
            else:
                play["playback"] = action
            self.files["netusb_getPlayInfo"] = json.dumps(play).encode()
            return
        status = self.state(group + "_getStatus")
        boolean = lambda key: value(key) == "true"
        if name == "setPower":
            power = value("power")
            if power == "toggle":
                power = "standby" if status.get("power") == "on" else "on"
            status["power"] = power
        elif name == "setVolume":
            status["volume"] = int(value("volume") or 0)
        elif name == "setActualVolume":
            db = float(value("value") or 0)
            if not math.isfinite(db):
                raise ValueError("not a finite dB value")
            status["actual_volume"] = {"mode": "db", "value": db, "unit": "dB"}
        elif name == "setMute":
            status["mute"] = boolean("enable")
        elif name == "setInput":
            status["input"] = value("input")
        elif name == "setSoundProgram":
            status["sound_program"] = value("program")
        elif name == "setToneControl":
            tone = status.get("tone_control", {})
            if "mode" in query:
                tone["mode"] = value("mode")
            for key in ("bass", "treble"):
                if key in query:
                    tone[key] = int(value(key))
            status["tone_control"] = tone
        elif name == "setSubwooferVolume":
            status["subwoofer_volume"] = int(value("volume") or 0)
        elif name == "setExtraBass":
            status["extra_bass"] = boolean("enable")
        elif name == "setSurroundAI":
            status["surround_ai"] = boolean("enable")
        self.files[group + "_getStatus"] = json.dumps(status).encode()

    def answer(self, path, query):
        """Returns (status, body) for a receiver request."""
        if self.fail_status:
            return self.fail_status, b"<html>error</html>"
        if self.response_code:
            return 200, json.dumps({"response_code": self.response_code}).encode()
        command = path[len(PREFIX):] if path.startswith(PREFIX) else ""
        group, _, name = command.partition("/")
        if not group or not name:
            return 404, b"<html>not found</html>"
        if name.startswith("set"):
            try:
                self.apply_set(group, name, query)
            except ValueError:
                # A parameter that is no number (or no finite one): refused, state unchanged.
                return 200, b'{"response_code":4}'
            return 200, b'{"response_code":0}'
        return 200, self.files.get(group + "_" + name, b'{"response_code":3}')


def make_handler(fake):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def reply(self, status, body, content_type="application/json"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.close_connection = True

        def control(self, name, query):
            value = lambda key, default="0": query.get(key, [default])[0]
            with fake.lock:
                if name == "requests":
                    return self.reply(200, json.dumps(fake.requests).encode())
                if name == "state":
                    return self.reply(200, json.dumps(fake.state(value("name", ""))).encode())
                if name == "delay" and value("command", ""):
                    ms = int(value("ms"))
                    if ms > 0:
                        fake.command_delays_ms[value("command")] = ms
                    else:
                        fake.command_delays_ms.pop(value("command"), None)
                elif name == "delay":
                    fake.delay_ms = int(value("ms"))
                elif name == "fail":
                    fake.fail_status = int(value("status"))
                elif name == "code":
                    fake.response_code = int(value("code"))
                elif name == "hang":
                    fake.hang = value("on") == "1"
                elif name == "cut":
                    if value("on", "1") == "1":
                        fake.cut_paths.add(value("path", ""))
                    else:
                        fake.cut_paths.discard(value("path", ""))
                elif name == "art":
                    if value("on", "1") == "1":
                        fake.art_paths.add(value("path", ""))
                    else:
                        fake.art_paths.discard(value("path", ""))
                elif name == "event":
                    if not fake.registered:
                        return self.reply(409, b'{"error":"no port registered"}')
                    fake.events.sendto(value("json", "{}").encode(), fake.registered)
                else:
                    return self.reply(404, b'{"error":"unknown control"}')
            self.reply(200, b'{"ok":true}')

        def do_GET(self):
            arrived = time.time()
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
            if url.path.startswith("/__fake/"):
                return self.control(url.path[len("/__fake/"):], query)
            with fake.lock:
                record = {
                    "method": "GET", "path": url.path, "query": url.query,
                    "headers": {k.lower(): v for k, v in self.headers.items()},
                    "time": time.monotonic()}
                fake.requests.append(record)
                fake.note_first_arrivals(url.path, arrived)
                port = self.headers.get("X-AppPort")
                if port and port.isdigit() and 0 < int(port) < 65536:
                    fake.registered = (self.client_address[0], int(port))
                command = url.path[len(PREFIX):] if url.path.startswith(PREFIX) else ""
                hang, delay = fake.hang, fake.command_delays_ms.get(command, fake.delay_ms)
                cut = url.path in fake.cut_paths
                art = url.path in fake.art_paths
            if cut:
                self.close_connection = True
                return
            if hang:
                time.sleep(3600)
                return
            if delay:
                time.sleep(delay / 1000.0)
            if art:
                return self.reply(200, cover_png(), "image/png")
            with fake.lock:
                status, body = fake.answer(url.path, query)
            try:
                self.reply(status, body)
            finally:
                with fake.lock:
                    record["ended"] = time.monotonic()

    return Handler


def main():
    # The whole text above, controls included, is the help.
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--address", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--first-status-file", help="where to write the arrival time of the first main/getStatus")
    parser.add_argument("--first-request-file", help="where to write the arrival time of the first control request")
    args = parser.parse_args()
    if not args.address.startswith("127."):
        sys.exit("fake_receiver: loopback addresses only")
    fake = Fake(args.folder, args.address)
    fake.first_status_file = args.first_status_file
    fake.first_request_file = args.first_request_file
    server = ThreadingHTTPServer((args.address, args.port), make_handler(fake))
    server.daemon_threads = True
    print("listening %s:%d" % server.server_address, flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
