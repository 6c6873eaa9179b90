#!/usr/bin/env python3
"""A stand-in for the partner members' service, for the outside-index download tests.

    partner_test_server.py DIR [--tls CERTDIR]

Binds 127.0.0.1 on a port the system chooses, prints the port on one line and serves until its
standard input closes (at most two minutes), as http_test_server.py does; with --tls it serves
HTTPS with the self-signed certificate that script makes in CERTDIR/cert.pem.

Every request's path and query is appended as one line to DIR/requests.txt before the answer is
sent. The two download paths answer the bytes of DIR/<real|past>-<sh>-<bc>.txt, read at each
request (sh and bc from the query); a reply file that does not exist answers an empty body. Any
other path answers 404.

Two optional files beside a reply file change how it is sent:
  <reply name without .txt>.status   the HTTP status to answer instead of 200
  <reply name without .txt>.cut      "close": the body without Content-Length, then the connection
                                     is closed (a cut the client cannot see); "short": a
                                     Content-Length 100 bytes above the body, then the connection
                                     is closed (a cut the client can see)
  <reply name without .txt>.stall    "header": the header with the body's length, then nothing
                                     until the server stops; "trickle": the header, then one byte
                                     of the body every five seconds
"""

import os
import sys
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import http_test_server as base  # noqa: E402

PATHS = {
    "/members/kolvane/praven/download.cgi": "real",
    "/members/kolvane/praven_pastdata/download.cgi": "past",
}


class PartnerHandler(base.Handler):
    folder = None

    def do_GET(self):
        with open(os.path.join(self.folder, "requests.txt"), "a", encoding="utf-8") as f:
            f.write(self.path + "\n")
        url = urllib.parse.urlsplit(self.path)
        kind = PATHS.get(url.path)
        if kind is None:
            self.send_body(b"not found", 404)
            return
        query = urllib.parse.parse_qs(url.query)
        name = "%s-%s-%s.txt" % (kind, query.get("sh", [""])[0], query.get("bc", [""])[0])
        if "/" in name or "\\" in name:
            self.send_body(b"", 200)
            return
        path = os.path.join(self.folder, name)
        body = b""
        if os.path.isfile(path):
            with open(path, "rb") as f:
                body = f.read()
        stem = path[:-len(".txt")]
        status = int(read_text(stem + ".status") or "200")
        stall = read_text(stem + ".stall")
        if stall in ("header", "trickle"):
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.flush()
            if stall == "header":
                base.stopping.wait(120)
            else:
                for i in range(len(body)):
                    if base.stopping.wait(5):
                        break
                    self.wfile.write(body[i:i + 1])
                    self.wfile.flush()
            self.close_connection = True
            return
        cut = read_text(stem + ".cut")
        if cut in ("close", "short"):
            self.send_response(status)
            self.send_header("Content-Type", "application/octet-stream")
            if cut == "short":
                self.send_header("Content-Length", str(len(body) + 100))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_body(body, status)


def read_text(path):
    if not os.path.isfile(path):
        return ""
    with open(path, "r", encoding="ascii") as f:
        return f.read().strip()


def main():
    args = sys.argv[1:]
    if len(args) not in (1, 3) or (len(args) == 3 and args[1] != "--tls"):
        print("USAGE", flush=True)
        return
    PartnerHandler.folder = args[0]
    context = None
    if len(args) == 3:
        context = base.make_certificate(args[2])
        if context is None:
            print("NOTLS", flush=True)
            return
    server = base.Server(("127.0.0.1", 0), PartnerHandler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), base.stopping.set()), daemon=True).start()
    base.stopping.wait(120)
    base.stopping.set()
    os._exit(0)


if __name__ == "__main__":
    main()
