#!/usr/bin/env python3
"""A local web server for the HTTP client tests.

Binds 127.0.0.1 on a port the system chooses, prints that port on one line and serves the routes
below until its standard input closes (the test ends or dies), or after two minutes at most.
With --tls DIR it makes a self-signed certificate for 127.0.0.1 in DIR/cert.pem and serves
HTTPS; it prints NOTLS instead of a port when no certificate can be made.
With --folder DIR it serves the files of DIR instead of the routes: GET /<name> answers the bytes
of DIR/<name>, read at each request so that a test may change them between requests (404 when
there is no such file; names with a path separator are refused).

Routes:
  /text              a short Shift-JIS body
  /size/N            N bytes (byte i is i % 251) with Content-Length
  /chunked/N         the same bytes in chunks, with no Content-Length
  /short/N           N bytes with a Content-Length 100 above N, then the connection is closed
  /zeros             a body with zero bytes inside
  /status/N          status N with a small page (401 also asks for a login)
  /empty             200 with no body
  /echo-headers      the request's header lines as the body
  /redirect          302 to /text
  /goto?LOCATION     302 to LOCATION, taken as it stands (another server, another scheme)
  /silent            reads the request and never answers
  /trickle           a header, then one byte every 0.2 s without end
"""

import http.server
import os
import ssl
import subprocess
import sys
import threading
import time

TEXT = "RETURN=0\r\n中央競馬\r\n".encode("cp932")
stopping = threading.Event()


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    folder = None  # --folder: the files served instead of the routes

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, extra=()):
        self.send_response(status)
        for name, value in extra:
            self.send_header(name, value)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def serve_file(self):
        name = self.path.lstrip("/")
        path = os.path.join(self.folder, name)
        if not name or "/" in name or "\\" in name or name in (".", "..") or not os.path.isfile(path):
            self.send_body(b"not found", 404)
            return
        with open(path, "rb") as f:
            self.send_body(f.read())

    def do_GET(self):
        if self.folder is not None:
            self.serve_file()
            return
        if self.path.startswith("/goto?"):
            self.send_body(b"moved", 302, [("Location", self.path[len("/goto?"):])])
            return
        parts = self.path.strip("/").split("/")
        route, arg = parts[0], (parts[1] if len(parts) > 1 else "")
        if route == "text":
            self.send_body(TEXT)
        elif route == "size":
            self.send_body(pattern(int(arg)))
        elif route == "chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            data = pattern(int(arg))
            for start in range(0, len(data), 65536):
                chunk = data[start:start + 65536]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
        elif route == "short":
            data = pattern(int(arg))
            self.send_response(200)
            self.send_header("Content-Length", str(len(data) + 100))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(data)
            self.wfile.flush()
            self.close_connection = True
        elif route == "zeros":
            self.send_body(b"ab\x00cd\x00\x00ef")
        elif route == "status":
            code = int(arg)
            extra = [("WWW-Authenticate", 'Basic realm="members"')] if code == 401 else []
            self.send_body(b"<html>%d page</html>" % code, code, extra)
        elif route == "empty":
            self.send_body(b"")
        elif route == "echo-headers":
            self.send_body(str(self.headers).encode("latin-1"))
        elif route == "redirect":
            self.send_body(b"moved", 302, [("Location", "/text")])
        elif route == "silent":
            stopping.wait()
        elif route == "trickle":
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            while not stopping.wait(0.2):
                self.wfile.write(b"x")
                self.wfile.flush()
        else:
            self.send_body(b"no such route", 404)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up (time-outs, refused certificates) are what the tests are about.
        pass


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    try:
        subprocess.run(
            ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
             "-nodes", "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1",
             "-addext", "subjectAltName=IP:127.0.0.1"],
            check=True, timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except (OSError, subprocess.SubprocessError):
        return None
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


def main():
    context = None
    if len(sys.argv) == 3 and sys.argv[1] == "--tls":
        context = make_certificate(sys.argv[2])
        if context is None:
            print("NOTLS", flush=True)
            return
    elif len(sys.argv) == 3 and sys.argv[1] == "--folder":
        Handler.folder = sys.argv[2]
    elif len(sys.argv) != 1:
        print("USAGE", flush=True)
        return
    server = Server(("127.0.0.1", 0), Handler)
    if context is not None:
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(server.server_address[1], flush=True)

    # Ends when the test closes our standard input, or at the latest after two minutes.
    threading.Thread(target=lambda: (sys.stdin.read(), stopping.set()), daemon=True).start()
    stopping.wait(120)
    stopping.set()
    os._exit(0)


if __name__ == "__main__":
    main()
