#!/usr/bin/env python3
"""A local web server that serves the files of one folder, for tests of downloads.

Usage: file_server.py FOLDER

Binds 127.0.0.1 on a port the system chooses, prints that port on one line and serves
GET /<name> with the bytes of FOLDER/<name> (404 when there is no such file; names with a path
separator are refused) until its standard input closes, or after two minutes at most. Files are
read at each request, so a test may change them between requests.
"""

import http.server
import os
import sys
import threading

stopping = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = "."

    def log_message(self, *args):
        pass

    def send_body(self, body, status):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        name = self.path.lstrip("/")
        path = os.path.join(self.folder, name)
        if not name or "/" in name or "\\" in name or name in (".", "..") or not os.path.isfile(path):
            self.send_body(b"not found", 404)
            return
        with open(path, "rb") as f:
            self.send_body(f.read(), 200)


def main():
    if len(sys.argv) != 2:
        print("USAGE", flush=True)
        return
    Handler.folder = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)
    threading.Thread(target=lambda: (sys.stdin.read(), stopping.set()), daemon=True).start()
    stopping.wait(120)
    os._exit(0)


if __name__ == "__main__":
    main()
