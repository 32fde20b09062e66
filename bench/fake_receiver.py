#!/usr/bin/env python3
"""A receiver stand-in on loopback for the benchmarks: answers the YXC requests from one
folder of real replies, and prints the wall-clock time of the first main/getStatus."""
import http.server
import json
import pathlib
import sys
import time

folder = pathlib.Path(sys.argv[1])
port = int(sys.argv[2])
first_status_file = pathlib.Path(sys.argv[3])
PREFIX = "/YamahaExtendedControl/v1/"


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?", 1)[0]
        body = b'{"response_code":0}'
        if path.startswith(PREFIX):
            parts = path[len(PREFIX):].split("/")
            if len(parts) == 2 and all(p.replace("_", "").isalnum() for p in parts):
                if parts == ["main", "getStatus"] and not first_status_file.exists():
                    first_status_file.write_text(f"{time.time():.6f}\n")
                reply = folder / f"{parts[0]}_{parts[1]}.json"
                if reply.is_file():
                    body = reply.read_bytes()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler).serve_forever()
