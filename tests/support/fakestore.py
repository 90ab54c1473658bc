#!/usr/bin/env python3
"""A fake of the store for the tests: an HTTPS server on 127.0.0.1.

    python3 fakestore.py --cert server.pem --key server.key --dir DIR --port-file FILE
                         [--second-port-file FILE2] [--demo]

Binds a free port and writes it to FILE once it listens; with FILE2, the same
store answers on a second port too, written to FILE2 first. Python's standard
library only.

Every connection accepted is appended to DIR/connections.log as one line
(its client's port). Every request is appended to DIR/requests.log as one JSON line:
    {"method": ..., "path": <path and query as sent>, "host": <Host header>,
     "cookie": <Cookie header or null>, "accept_language": <Accept-Language header or null>,
     "time": <arrival, seconds since the epoch>,
     "port": <the client's port, which tells its connection>}

DIR/routes.json (optional, read again on every request) maps a request target
(path with query, matched exactly) or, failing that, a path without query to
an answer; every field is optional:
    {"status": 200, "headers": {"Content-Type": "..."}, "body": "UTF-8 text",
     "body_file": "file in DIR", "set_cookies": ["a=1; Path=/"],
     "redirect": "URL (302 unless status is given)", "delay_ms": 1000,
     "trickle_ms": 500, "trickle_bytes": 64, "endless": true,
     "repeat": 1000, "prefix": "text", "suffix": "text", "gzip": true,
     "after_gzip": "text", "close": true, "hang_up": "always",
     "certificate": ["cert file", "key file"]}
A body without a Content-Type header goes as "text/html; charset=utf-8";
"Content-Type": null sends none. A huge delay_ms means the answer never comes.
trickle_ms sends the body trickle_bytes (default 64) at a time with that pause
between pieces. endless sends the body (64 KiB of "x" when empty) over and over,
without a length, until the client hangs up. repeat sends the body that many
times over, between prefix and suffix; gzip compresses the result with gzip (headers are the route's own:
add "Content-Encoding" where the compression is the transfer's), and after_gzip
follows the compressed stream. close hangs up
the connection after the answer without saying so first, as a server that
drops an idle kept connection does. hang_up reads the request and closes the
connection without a byte of answer: "always", or "kept" only on a connection
that has answered before, as a server that drops a kept connection just as a
request comes. certificate answers, then acts as if the
store had restarted with that certificate (files in DIR or absolute): every open
connection is dropped and later ones shake hands afresh with it.

Built-in pages for targets without a route:
    /ids/login        sign-in form (input "user", button "submit") posting to /ids/dologin
    /ids/dologin      302 to /ids/welcome, sets sid=abc123 and theme=b2c
    /ids/welcome      title "welcome", sets seen=1, a script sets js_cookie=hello
    /sy_content.html  trial page with "house_shop" and "applyIt bottomApply";
                      the latter leads on to /order_confirm.html with the same query
    /order_confirm.html  the page with "fixed_order_submit"
    /__click          204; the pages' elements report each click here as
                      /__click?cls=<class>&page=<path and query of the page>&n=<the click's
                      number on that page, from 1>
    anything else     404

--demo puts the demo set of demostore.py in front of the built-in pages: a
store with a sign-in, an order page, product lists with pictures and trial
pages, for seeing the program work without the real store.

The store ends by itself when the process that started it is gone, killed
or not: a store left behind would keep its port and files for good.
"""

import argparse
import ctypes
import gzip
import json
import os
import signal
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CLICK_SCRIPT = """<script>
var clicks = 0;
function report(el) {
  clicks += 1;
  var target = '/__click?cls=' + encodeURIComponent(el.className) +
      '&page=' + encodeURIComponent(location.pathname + location.search) +
      '&n=' + clicks;
  return fetch(target, {keepalive: true}).catch(function () {});
}
</script>"""

SIGN_IN_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>sign in</title></head>
<body>
<form method="post" action="/ids/dologin">
<input name="user" value="">
<button id="submit" type="submit">登录</button>
</form>
</body></html>
"""

WELCOME_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>welcome</title>
<script>document.cookie = "js_cookie=hello; path=/";</script>
</head><body>welcome</body></html>
"""

TRIAL_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>trial</title>
""" + CLICK_SCRIPT + """
</head><body>
<a class="house_shop" onclick="report(this); return false;">关注店铺</a>
<a class="applyIt bottomApply"
   onclick="report(this).then(function () {
       location.href = '/order_confirm.html' + location.search; }); return false;">申请试用</a>
</body></html>
"""

ORDER_CONFIRM_PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>confirm</title>
""" + CLICK_SCRIPT + """
</head><body>
<a class="fixed_order_submit" onclick="report(this); return false;">提交申请</a>
</body></html>
"""

# Longest sleep for delay_ms; anything above it never answers in a test's lifetime.
MAX_DELAY_S = 10 ** 6


class Store:
    def __init__(self, directory):
        self.directory = directory
        self.log_path = os.path.join(directory, "requests.log")
        self.routes_path = os.path.join(directory, "routes.json")
        self.connections_path = os.path.join(directory, "connections.log")
        self.log_lock = threading.Lock()
        self.context = None  # the TLS context of new connections
        self.open_connections = set()
        self.connections_lock = threading.Lock()

    def log_connection(self, port):
        with self.log_lock:
            with open(self.connections_path, "a", encoding="ascii") as log:
                log.write("%d\n" % port)

    def restart_tls(self, cert, key):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(self.directory, cert),
                                os.path.join(self.directory, key))
        self.context = context
        with self.connections_lock:
            dropped = list(self.open_connections)
        for connection in dropped:
            try:
                # The plain socket's: SSLSocket.shutdown would pull the TLS
                # object from under the thread that is reading it.
                socket.socket.shutdown(connection, socket.SHUT_RDWR)
            except OSError:
                pass

    def log(self, entry):
        line = json.dumps(entry) + "\n"
        with self.log_lock:
            with open(self.log_path, "a", encoding="utf-8") as log:
                log.write(line)
                log.flush()

    def routes(self):
        try:
            with open(self.routes_path, encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            return {}
        return routes if isinstance(routes, dict) else {}

    def read_file(self, name):
        with open(os.path.join(self.directory, name), "rb") as f:
            return f.read()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeStore/1"
    store = None  # set in main()
    demo = None  # set in main() with --demo

    def setup(self):
        # The listening socket does not shake hands, so one slow client
        # cannot hold up the others; each connection does it on its thread.
        self.store.log_connection(self.client_address[1])
        self.answered = 0
        self.request.do_handshake()
        with self.store.connections_lock:
            self.store.open_connections.add(self.request)
        super().setup()

    def finish(self):
        with self.store.connections_lock:
            self.store.open_connections.discard(self.request)
        super().finish()

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.answer()

    do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_GET

    def read_request_body(self):
        if self.headers.get("Transfer-Encoding"):
            # Not expected from our clients; do not try to reuse the connection.
            self.close_connection = True
            return
        length = int(self.headers.get("Content-Length") or 0)
        if length > 0:
            self.rfile.read(length)

    def answer(self):
        self.read_request_body()
        self.store.log({
            "method": self.command,
            "path": self.path,
            "host": self.headers.get("Host"),
            "cookie": self.headers.get("Cookie"),
            "accept_language": self.headers.get("Accept-Language"),
            "time": time.time(),
            "port": self.client_address[1],
        })
        routes = self.store.routes()
        bare_path = self.path.split("?", 1)[0]
        for key in (self.path, bare_path):
            if key in routes and isinstance(routes[key], dict):
                hang_up = routes[key].get("hang_up")
                if hang_up == "always" or (hang_up == "kept" and self.answered):
                    self.close_connection = True
                    return
                self.answered += 1
                self.answer_route(routes[key])
                return
        query = self.path.split("?", 1)[1] if "?" in self.path else ""
        if self.demo is not None and self.demo.answer(self, bare_path, query):
            return
        self.answer_builtin(bare_path)

    def answer_route(self, route):
        headers = dict(route.get("headers") or {})
        if "body_file" in route:
            body = self.store.read_file(route["body_file"])
        else:
            body = str(route.get("body", "")).encode("utf-8")
        body = (str(route.get("prefix", "")).encode("utf-8") + body * int(route.get("repeat") or 1)
                + str(route.get("suffix", "")).encode("utf-8"))
        if route.get("gzip"):
            body = gzip.compress(body, compresslevel=9)
            body += str(route.get("after_gzip", "")).encode("utf-8")
        status = route.get("status")
        if route.get("redirect"):
            headers["Location"] = route["redirect"]
            status = status or 302
        status = int(status or 200)
        if body and not any(k.lower() == "content-type" for k in headers):
            headers["Content-Type"] = "text/html; charset=utf-8"
        delay_ms = route.get("delay_ms")
        if delay_ms:
            time.sleep(min(float(delay_ms) / 1000.0, MAX_DELAY_S))
        cookies = route.get("set_cookies") or []
        if route.get("endless"):
            self.send_endless(status, body or b"x" * 65536, headers, cookies)
        else:
            self.send(status, body, headers, cookies, float(route.get("trickle_ms") or 0),
                      int(route.get("trickle_bytes") or 64))
        if route.get("close"):
            self.close_connection = True
        if route.get("certificate"):
            self.store.restart_tls(*route["certificate"])

    def answer_builtin(self, path):
        html = {"Content-Type": "text/html; charset=utf-8"}
        if path == "/ids/login":
            self.send(200, SIGN_IN_PAGE.encode("utf-8"), html)
        elif path == "/ids/dologin":
            self.send(302, b"", {"Location": "/ids/welcome"},
                      ["sid=abc123; Path=/", "theme=b2c; Path=/"])
        elif path == "/ids/welcome":
            self.send(200, WELCOME_PAGE.encode("utf-8"), html, ["seen=1; Path=/"])
        elif path == "/sy_content.html":
            self.send(200, TRIAL_PAGE.encode("utf-8"), html)
        elif path == "/order_confirm.html":
            self.send(200, ORDER_CONFIRM_PAGE.encode("utf-8"), html)
        elif path == "/__click":
            self.send(204, b"", {})
        else:
            self.send(404, ("not found: %s\n" % path).encode("utf-8"),
                      {"Content-Type": "text/plain; charset=utf-8"})

    def send_endless(self, status, block, headers, cookies):
        self.close_connection = True
        self.send_response(status)
        for name, value in headers.items():
            if value is not None and name.lower() != "content-length":
                self.send_header(name, str(value))
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            while True:
                self.wfile.write(block)
        except (OSError, ValueError):
            pass  # the client hung up

    def send(self, status, body, headers, cookies=(), trickle_ms=0.0, trickle_bytes=64):
        no_body = status in (204, 304) or 100 <= status < 200
        self.send_response(status)
        for name, value in headers.items():
            if value is not None and name.lower() != "content-length":
                self.send_header(name, str(value))
        for cookie in cookies:
            self.send_header("Set-Cookie", cookie)
        if not no_body:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not no_body and self.command != "HEAD":
            if trickle_ms > 0:
                for start in range(0, len(body), trickle_bytes):
                    if start:
                        time.sleep(trickle_ms / 1000.0)
                    self.wfile.write(body[start:start + trickle_bytes])
                    self.wfile.flush()
            else:
                self.wfile.write(body)
        self.wfile.flush()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    request_queue_size = 128
    store = None

    def get_request(self):
        # Wrapped here, not on the listening socket, so that a restart of TLS
        # reaches every later connection.
        connection, address = self.socket.accept()
        return (self.store.context.wrap_socket(connection, server_side=True,
                                               do_handshake_on_connect=False), address)

    def handle_error(self, request, client_address):
        # Clients that refuse our certificate or hang up are part of the tests.
        error = sys.exc_info()[1]
        if isinstance(error, (ssl.SSLError, ConnectionError, TimeoutError)):
            return
        super().handle_error(request, client_address)


def end_with_parent():
    """Ends the store once the process that started it is gone."""
    parent = os.getppid()
    try:
        # PR_SET_PDEATHSIG: the kernel's word comes at once.
        ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM, 0, 0, 0)
    except (OSError, AttributeError):
        pass

    def watch():
        # Also for the case where the parent went before prctl took effect.
        while os.getppid() == parent and parent != 1:
            time.sleep(0.2)
        os._exit(0)

    threading.Thread(target=watch, daemon=True).start()


def main():
    end_with_parent()
    parser = argparse.ArgumentParser(description="Fake store for the tests")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--second-port-file")
    parser.add_argument("--demo", action="store_true", help="serve the demo set (demostore.py)")
    args = parser.parse_args()

    os.makedirs(args.dir, exist_ok=True)
    Handler.store = Store(args.dir)
    if args.demo:
        sys.dont_write_bytecode = True  # nothing written beside the sources
        import demostore  # beside this file
        Handler.demo = demostore.Demo(CLICK_SCRIPT)

    Handler.store.restart_tls(os.path.abspath(args.cert), os.path.abspath(args.key))
    Server.store = Handler.store

    def listen(port_file):
        server = Server(("127.0.0.1", 0), Handler)
        port_tmp = port_file + ".tmp"
        with open(port_tmp, "w", encoding="ascii") as f:
            f.write("%d\n" % server.server_address[1])
        os.replace(port_tmp, port_file)
        return server

    if args.second_port_file:
        second = listen(args.second_port_file)
        threading.Thread(target=second.serve_forever, daemon=True).start()
    server = listen(args.port_file)

    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
