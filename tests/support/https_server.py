#!/usr/bin/env python3
"""A small HTTPS (or, with --plain, HTTP) server for the network tests.

It listens on 127.0.0.1 on a free port and prints that port on a line of its
own. Each request is answered from the routes file, read afresh for every
request, so a test may change it between requests. The file holds one JSON
object whose keys are request paths exactly as they arrive (query included;
a key without the query matches too) and whose values describe the answer:

    status        the status code (default 200, or 302 with "redirect")
    reason        the reason phrase (default: the standard one)
    body          the body as text, sent as UTF-8 (default: empty)
    body_bytes    instead of "body": that many bytes of "x"
    body_latin1   instead of "body": the body's bytes as Latin-1 text, one
                  character (U+0000 to U+00FF) a byte, for bodies that are
                  not UTF-8
    headers       extra response headers, {name: value}
    no_length     true: no Content-Length; the body ends when the
                  connection closes
    delay         seconds to wait before answering at all
    trickle       seconds to wait before each byte of the body
    redirect      the Location to send

A path without a route gets 404. Every request is appended to the log file
as one JSON line: method, path, headers and body (bytes as Latin-1 text),
written when the request has been read, before it is answered.

Standard library only. The server ends on SIGTERM or when its parent ends.
"""

import argparse
import http.server
import json
import os
import ssl
import threading
import time


def parse_arguments():
    parser = argparse.ArgumentParser()
    parser.add_argument("--routes", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--plain", action="store_true")
    return parser.parse_args()


ARGS = parse_arguments()
LOG_LOCK = threading.Lock()


def load_routes():
    try:
        with open(ARGS.routes, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def log_request(entry):
    with LOG_LOCK, open(ARGS.log, "a", encoding="utf-8") as f:
        f.write(json.dumps(entry) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        log_request({
            "method": self.command,
            "path": self.path,
            "headers": {k.lower(): v for k, v in self.headers.items()},
            "body": body.decode("latin-1"),
        })
        routes = load_routes()
        route = routes.get(self.path)
        if route is None:
            route = routes.get(self.path.split("?", 1)[0])
        if route is None:
            route = {"status": 404, "body": "no route"}
        time.sleep(float(route.get("delay", 0)))
        if "body_bytes" in route:
            payload = b"x" * int(route["body_bytes"])
        elif "body_latin1" in route:
            payload = route["body_latin1"].encode("latin-1")
        else:
            payload = route.get("body", "").encode("utf-8")
        status = int(route.get("status", 302 if "redirect" in route else 200))
        self.send_response(status, route.get("reason"))
        if "redirect" in route:
            self.send_header("Location", route["redirect"])
        for name, value in route.get("headers", {}).items():
            self.send_header(name, value)
        if route.get("no_length"):
            self.send_header("Connection", "close")
            self.close_connection = True
        else:
            self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        trickle = float(route.get("trickle", 0))
        if trickle > 0:
            self.wfile.flush()
            for i in range(len(payload)):
                time.sleep(trickle)
                self.wfile.write(payload[i:i + 1])
                self.wfile.flush()
        else:
            self.wfile.write(payload)

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (OSError, ssl.SSLError):
            # The client went away (a cancel, a time-out): nothing to answer.
            self.close_connection = True

    do_GET = answer
    do_POST = answer
    do_HEAD = answer


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    context = None

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a client
        # that refuses the certificate or never speaks holds up nobody else.
        if self.context is not None:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                return
        try:
            super().finish_request(request, client_address)
        finally:
            if self.context is not None:
                try:
                    request.close()
                except OSError:
                    pass

    def handle_error(self, request, client_address):
        pass


def watch_parent(parent):
    while True:
        if os.getppid() != parent:
            os._exit(0)
        time.sleep(0.5)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    if not ARGS.plain:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(ARGS.cert, ARGS.key)
        server.context = context
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
