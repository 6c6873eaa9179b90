#!/usr/bin/env python3
"""A local SMTP server for the mail tests (aiosmtpd).

Binds 127.0.0.1 on a port the system chooses, prints that port on one line and serves until its
standard input closes (the test ends or dies), or after two minutes at most. Every message it
accepts is written whole, as received, to OUT/<n>.eml (n counting from 1), with the envelope in
OUT/<n>.env (MAIL FROM on the first line, then one recipient per line, then the AUTH login).

Options:
  --out DIR          where the messages go (required)
  --tls DIR          offer STARTTLS with a self-signed certificate for 127.0.0.1 made in
                     DIR/cert.pem, and require it before MAIL; prints NOTLS when no certificate
                     can be made
  --implicit-tls     with --tls: TLS from the first byte instead of STARTTLS
  --auth USER:PASS   require AUTH (PLAIN or LOGIN) with these credentials
  --refuse N         answer the first N DATA commands with 451
  --stall-mail       read MAIL FROM and never answer it: a server gone silent mid-dialogue
  --port N           bind this port instead of one the system chooses; prints NOPORT when it
                     cannot
Prints NOSMTP when aiosmtpd is not installed.
"""

import argparse
import asyncio
import logging
import os
import sys
import threading
import warnings

from http_test_server import make_certificate  # the same self-signed certificate as the web tests

try:
    from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
except ImportError:
    # A Python of its own in PATH may not see Debian's packages.
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword
    except ImportError:
        print("NOSMTP", flush=True)
        sys.exit(0)


class Handler:
    def __init__(self, out, refuse):
        self.out = out
        self.refuse = refuse
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.refuse > 0:
            self.refuse -= 1
            return "451 4.3.0 Try again later"
        self.count += 1
        base = os.path.join(self.out, str(self.count))
        with open(base + ".eml.part", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        auth = session.auth_data
        login = auth.login.decode() if isinstance(auth, LoginPassword) else ""
        with open(base + ".env", "w") as f:
            f.write(envelope.mail_from + "\n")
            for r in envelope.rcpt_tos:
                f.write(r + "\n")
            f.write(str(login) + "\n")
        os.rename(base + ".eml.part", base + ".eml")
        return "250 OK"


class StallingHandler(Handler):
    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        await asyncio.Event().wait()


def main():
    # Refused clients and test-only settings are what the tests are about, not news.
    logging.disable(logging.CRITICAL)
    warnings.simplefilter("ignore")
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--tls")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--auth")
    parser.add_argument("--refuse", type=int, default=0)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--stall-mail", action="store_true")
    args = parser.parse_args()

    context = None
    if args.tls:
        context = make_certificate(args.tls)
        if context is None:
            print("NOTLS", flush=True)
            return

    user, password = (args.auth.split(":", 1) + [""])[:2] if args.auth else (None, None)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password
        return AuthResult(success=ok, handled=False, auth_data=auth_data if ok else None)

    handler = (StallingHandler if args.stall_mail else Handler)(args.out, args.refuse)
    starttls = context is not None and not args.implicit_tls

    def factory():
        return SMTP(handler,
                    hostname="127.0.0.1",
                    tls_context=context if starttls else None,
                    require_starttls=starttls,
                    auth_required=bool(args.auth),
                    auth_require_tls=starttls,
                    authenticator=authenticator if args.auth else None,
                    decode_data=False)

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    try:
        server = loop.run_until_complete(loop.create_server(
            factory, "127.0.0.1", args.port, ssl=context if args.implicit_tls else None))
    except OSError:
        print("NOPORT", flush=True)
        return
    print(server.sockets[0].getsockname()[1], flush=True)

    # Ends when the test closes our standard input, or at the latest after two minutes.
    threading.Thread(target=lambda: (sys.stdin.read(), loop.call_soon_threadsafe(loop.stop)), daemon=True).start()
    loop.call_later(120, loop.stop)
    loop.run_forever()
    os._exit(0)


if __name__ == "__main__":
    main()
