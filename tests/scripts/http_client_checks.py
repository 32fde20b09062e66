#!/usr/bin/env python3
"""Ordinary-client checks against the API server on loopback, with Python's http.client and
plain sockets. Prints what the client read; exits non-zero when the client failed to read a
reply (a reset instead of the server's answer, for example).

Usage: http_client_checks.py <case> <port> [token]
  big-body        POST 16 MB of body (far over the limit) (over the body limit)
  big-headers     GET with 20000 bytes of headers
  extra-after-body POST with a wrong token, declaring 5 body bytes but sending 16 MB more
  half-close      GET /api/v1/status with the token, then end the sending side before reading
  get <path>      GET with the token; prints the status and the body
  get-after-line <path>  like get, but only after a line arrives on stdin
"""
import http.client
import socket
import sys


def print_response(resp):
    body = resp.read()
    print(resp.status)
    print(body.decode("utf-8"))


def main():
    case, port = sys.argv[1], int(sys.argv[2])
    token = sys.argv[3] if len(sys.argv) > 3 else ""
    conn = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    if case == "big-body":
        conn.request("POST", "/api/v1/volume", body=b"x" * 16000000,
                     headers={"Authorization": "Bearer " + token, "Content-Type": "application/json"})
        print_response(conn.getresponse())
    elif case == "big-headers":
        conn.putrequest("GET", "/api/v1/status")
        for i in range(20):
            conn.putheader("X-Filler-%d" % i, "y" * 1000)
        conn.endheaders()
        print_response(conn.getresponse())
    elif case == "extra-after-body":
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        s.sendall(b"POST /api/v1/power HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer wrong\r\n"
                  b"Content-Length: 5\r\n\r\nhello" + b"z" * 16000000)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        print(head.split(b"\r\n")[0].split(b" ")[1].decode())
        print(body.decode("utf-8"))
    elif case == "half-close":
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        s.sendall(b"GET /api/v1/status HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + token.encode() + b"\r\n\r\n")
        s.shutdown(socket.SHUT_WR)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        print(data.split(b" ")[1].decode())
    elif case == "get-after-line":
        sys.stdin.readline()
        conn.request("GET", sys.argv[4], headers={"Authorization": "Bearer " + token})
        print_response(conn.getresponse())
    elif case == "get":
        conn.request("GET", sys.argv[4], headers={"Authorization": "Bearer " + token})
        print_response(conn.getresponse())
    else:
        print("unknown case " + case, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
