#!/usr/bin/env python3
"""The fake receiver's --help lists its controls, as docs/development.md says: every /__fake/ control
that a running fake answers is named in --help, and every one named there is answered.

Usage: check-fake-receiver-help.py <source dir>"""
import re
import subprocess
import sys
import urllib.error
import urllib.request

source = sys.argv[1]
fake = source + "/tests/fakes/fake_receiver.py"
folder = source + "/tests/data/realdata/yxc/RX-A4A"

help_text = subprocess.run([sys.executable, fake, "--help"], capture_output=True, text=True, check=True).stdout
listed = set(re.findall(r"/__fake/(\w+)", help_text))
with open(fake) as f:
    # The names its control handler tells apart.
    handler = re.search(r"def control\(.*?\n(?=        def )", f.read(), re.S)
handled = set(re.findall(r'name == "(\w+)"', handler.group(0))) if handler else set()

failures = []
if not handled:
    failures.append("found no control in " + fake)
for name in sorted(handled - listed):
    failures.append("--help does not list the control " + name)

server = subprocess.Popen([sys.executable, "-u", fake, "--folder", folder, "--port", "0"],
                          stdout=subprocess.PIPE, text=True)
try:
    line = server.stdout.readline()
    match = re.match(r"listening (\S+)", line)
    if not match:
        sys.exit("the fake did not start: " + line)
    for name in sorted(listed | {"no-such-control"}):
        try:
            status = urllib.request.urlopen("http://%s/__fake/%s" % (match.group(1), name), timeout=10).status
        except urllib.error.HTTPError as error:
            status = error.code
        answered = status != 404
        if answered != (name in listed):
            failures.append("/__fake/%s: HTTP %d" % (name, status))
finally:
    server.terminate()
    server.wait(10)

for failure in failures:
    print(failure)
sys.exit(1 if failures else 0)
