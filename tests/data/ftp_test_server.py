#!/usr/bin/env python3
"""A local FTP server for the upload tests (pyftpdlib).

Binds 127.0.0.1 on a port the system chooses, prints that port on one line and serves until its
standard input closes (the test ends or dies), or after two minutes at most. One user, whose
home (the server's "/") is ROOT.

Options:
  --root DIR         the user's home (required)
  --auth USER:PASS   the user's credentials (required)
  --read-only        the user may list and read but not store: every STOR is refused with 550
  --silent           accepts connections and never sends a byte (no greeting): a stalled server
Prints NOFTP when pyftpdlib is not installed.
"""

import argparse
import logging
import os
import socket
import sys
import threading

# The tests speak plain FTP; keeping pyOpenSSL out spares a mismatched one from failing the import.
sys.modules["OpenSSL"] = None

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    # A Python of its own in PATH may not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        from pyftpdlib.authorizers import DummyAuthorizer
        from pyftpdlib.handlers import FTPHandler
        from pyftpdlib.servers import FTPServer
    except ImportError:
        print("NOFTP", flush=True)
        sys.exit(0)


def serve_silently():
    listener = socket.create_server(("127.0.0.1", 0))
    print(listener.getsockname()[1], flush=True)
    held = []  # the accepted connections stay open, unanswered

    def accept():
        while True:
            connection, _ = listener.accept()
            held.append(connection)

    threading.Thread(target=accept, daemon=True).start()
    threading.Timer(120, lambda: os._exit(0)).start()
    sys.stdin.read()
    os._exit(0)


def main():
    logging.disable(logging.CRITICAL)
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--auth", required=True)
    parser.add_argument("--read-only", action="store_true")
    parser.add_argument("--silent", action="store_true")
    args = parser.parse_args()
    if args.silent:
        serve_silently()

    user, password = (args.auth.split(":", 1) + [""])[:2]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, args.root, perm="elr" if args.read_only else "elradfmw")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = authorizer
    Handler.passive_ports = None
    Handler.masquerade_address = None
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)

    # Ends when the test closes our standard input, or at the latest after two minutes.
    threading.Thread(target=lambda: (sys.stdin.read(), server.close_all(), os._exit(0)), daemon=True).start()
    threading.Timer(120, lambda: os._exit(0)).start()
    server.serve_forever(handle_exit=False)
    os._exit(0)


if __name__ == "__main__":
    main()
