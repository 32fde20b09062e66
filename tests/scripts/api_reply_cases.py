#!/usr/bin/env python3
"""Sends every endpoint of the local API a fixed list of requests with curl (a real HTTP
client) and prints each raw reply (status line, headers, body) under the request that got it,
so that two builds' replies can be compared byte for byte with diff.

Usage: api_reply_cases.py <port> <token>
The app must run in mock mode; the list runs in order (scenes are made, run and deleted)."""
import subprocess
import sys
import threading
import time

V = "/api/v1"

# Seven volume changes at once: five pass the rate limit and two get 429 (their replies are
# printed sorted, since which two is a matter of timing).
BURST = ("BURST", V + "/volume", '{"db":-41}', "good")

# (method, path, body or None, token: "good" | "none" | "bad"). Every other volume change
# waits out the rate limit's window first, so that timing never decides a reply.
CASES = [
    ("GET", "/", None, "good"),
    ("GET", "/api/v2/status", None, "good"),
    ("GET", V + "/status", None, "none"),
    ("GET", V + "/status", None, "bad"),
    ("GET", V + "/nothing", None, "good"),
    ("DELETE", V + "/status", None, "good"),
    ("POST", V + "/scenes/x", None, "good"),
    ("GET", V + "/status", None, "good"),
    ("GET", V + "/status?zone=zone2", None, "good"),
    ("GET", V + "/status?zone=ZONE2", None, "good"),
    ("GET", V + "/status?zone=zone3", None, "good"),
    ("GET", V + "/inputs", None, "good"),
    ("GET", V + "/inputs?zone=zone2", None, "good"),
    ("GET", V + "/sound-modes", None, "good"),
    ("GET", V + "/sound-modes?zone=zone2", None, "good"),
    ("POST", V + "/power", '{"power":"on"}', "good"),
    ("POST", V + "/power", '{"power":"off","zone":"main"}', "good"),
    ("POST", V + "/power", '{"power":"on"}', "good"),
    ("POST", V + "/power", '{"power":"sideways"}', "good"),
    ("POST", V + "/power", '{}', "good"),
    ("POST", V + "/power", '[1]', "good"),
    ("POST", V + "/power", '{"power":1}', "good"),
    ("POST", V + "/power", '{"power":"on","extra":1}', "good"),
    ("POST", V + "/power", 'not json', "good"),
    ("POST", V + "/power", '', "good"),
    ("POST", V + "/volume", '{"db":-40}', "good"),
    ("POST", V + "/volume", '{"db":-40.5}', "good"),
    ("POST", V + "/volume", '{"db":-40.25}', "good"),
    ("POST", V + "/volume", '{"db":0}', "good"),
    ("POST", V + "/volume", '{"db":-99}', "good"),
    ("POST", V + "/volume", '{"step":"up"}', "good"),
    ("POST", V + "/volume", '{"step":"down"}', "good"),
    ("POST", V + "/volume", '{"step":"sideways"}', "good"),
    ("POST", V + "/volume", '{}', "good"),
    ("POST", V + "/volume", '{"db":"loud"}', "good"),
    ("POST", V + "/volume?zone=zone2", '{"db":-50}', "good"),
    ("POST", V + "/mute", '{"mute":true}', "good"),
    ("POST", V + "/mute", '{"mute":false}', "good"),
    ("POST", V + "/mute", '{"mute":"yes"}', "good"),
    ("POST", V + "/input", '{"input":"tv"}', "good"),
    ("POST", V + "/input", '{"input":"HDMI 3"}', "good"),
    ("POST", V + "/input", '{"input":"hdmi"}', "good"),
    ("POST", V + "/input", '{"input":"nowhere"}', "good"),
    ("POST", V + "/input", '{"input":"a"}', "good"),
    ("POST", V + "/input?zone=zone2", '{"input":"tuner"}', "good"),
    ("POST", V + "/sound-mode", '{"soundMode":"straight"}', "good"),
    ("POST", V + "/sound-mode", '{"soundMode":"nothing like it"}', "good"),
    ("POST", V + "/sound-mode?zone=zone2", '{"soundMode":"straight"}', "good"),
    ("POST", V + "/tone", '{"bass":1.5,"treble":-2}', "good"),
    ("POST", V + "/tone", '{"bass":7}', "good"),
    ("POST", V + "/tone", '{"treble":0.25}', "good"),
    ("POST", V + "/tone", '{}', "good"),
    ("POST", V + "/subwoofer", '{"db":2}', "good"),
    ("POST", V + "/subwoofer", '{"db":-7}', "good"),
    ("POST", V + "/subwoofer?zone=zone2", '{"db":2}', "good"),
    ("POST", V + "/playback", '{"action":"play"}', "good"),
    ("POST", V + "/playback", '{"action":"pause"}', "good"),
    ("POST", V + "/playback", '{"action":"rewind"}', "good"),
    ("GET", V + "/scenes", None, "good"),
    ("POST", V + "/scenes", '{"name":"Movie","power":"on","input":"tv","volumeDb":-45,"bass":1,"treble":-1,"sub":0.5}', "good"),
    ("POST", V + "/scenes", '{"name":"Movie","power":"on","input":"hdmi 3","volumeDb":-44}', "good"),
    ("POST", V + "/scenes", '{"name":"  Quiet  ","volumeDb":-60,"zone":"zone2"}', "good"),
    ("POST", V + "/scenes", '{"name":"Off","power":"standby"}', "good"),
    ("POST", V + "/scenes", '{"name":"Bad off","power":"standby","volumeDb":-40}', "good"),
    ("POST", V + "/scenes", '{"name":"Empty","zone":"main"}', "good"),
    ("POST", V + "/scenes", '{"power":"on"}', "good"),
    ("POST", V + "/scenes", '{"name":"a/b","power":"on"}', "good"),
    ("POST", V + "/scenes", '{"name":"' + "x" * 65 + '","power":"on"}', "good"),
    ("POST", V + "/scenes", '{"name":"Loud","volumeDb":0}', "good"),
    ("POST", V + "/scenes", '{"name":"Where","input":"nowhere"}', "good"),
    ("POST", V + "/scenes", '{"name":"Sub2","sub":1,"zone":"zone2"}', "good"),
    ("POST", V + "/scenes", '{"name":"Zone","zone":"zone9","power":"on"}', "good"),
    ("POST", V + "/scenes", '{"name":"Sub","sub":1}', "good"),
    ("GET", V + "/scenes", None, "good"),
    ("GET", V + "/scenes/movie", None, "good"),
    ("GET", V + "/scenes/Nope", None, "good"),
    ("POST", V + "/scenes/movie/run", None, "good"),
    ("POST", V + "/scenes/Quiet/run?zone=main", None, "good"),
    ("POST", V + "/scenes/Sub/run?zone=zone2", None, "good"),
    ("POST", V + "/scenes/Off/run", '{"ignored":true}', "good"),
    ("POST", V + "/scenes/Nope/run", None, "good"),
    ("POST", V + "/scenes/movie/run?zone=attic", None, "good"),
    ("GET", V + "/scenes/movie/run", None, "good"),
    ("DELETE", V + "/scenes/Off", None, "good"),
    ("DELETE", V + "/scenes/Off", None, "good"),
    ("POST", V + "/power", '{"power":"on"}', "good"),
    BURST,
    ("POST", V + "/scenes/movie/run", None, "good"),
    ("GET", V + "/status", None, "good"),
]

TOKENS = {"good": None, "none": "", "bad": "wrong-token"}
WINDOW_SECONDS = 1.2


def changes_volume(method, path, body):
    return method == "POST" and (path.split("?")[0].endswith("/volume") or path.split("?")[0].endswith("/run"))


def send(port, token, method, path, body, which):
    command = ["curl", "-sS", "-i", "--raw", "-X", method, "--max-time", "15",
               "http://127.0.0.1:%s%s" % (port, path)]
    given = token if which == "good" else TOKENS[which]
    if given:
        command += ["-H", "Authorization: Bearer " + given]
    if body is not None:
        command += ["-H", "Content-Type: application/json", "--data-binary", body]
    reply = subprocess.run(command, capture_output=True, check=False)
    text = reply.stdout.decode("utf-8", "replace")
    if reply.returncode != 0:
        text += "curl failed: %s" % reply.stderr.decode("utf-8", "replace")
    return text


def main():
    port, token = sys.argv[1], sys.argv[2]
    for number, (method, path, body, which) in enumerate(CASES, 1):
        sys.stdout.write("### %d %s %s %s\n" % (number, method, path, body if body is not None else "-"))
        if method == "BURST":
            time.sleep(WINDOW_SECONDS)
            replies = [None] * 7
            def one(index):
                replies[index] = send(port, token, "POST", path, body, which)
            threads = [threading.Thread(target=one, args=(i,)) for i in range(7)]
            for thread in threads:
                thread.start()
            for thread in threads:
                thread.join()
            sys.stdout.write("\n".join(sorted(replies)))
        else:
            if changes_volume(method, path, body):
                time.sleep(WINDOW_SECONDS)
            sys.stdout.write(send(port, token, method, path, body, which))
        sys.stdout.write("\n")


if __name__ == "__main__":
    main()
