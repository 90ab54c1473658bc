#!/usr/bin/python3
"""An HTTP/2 store for the tests and benchmarks: TLS on 127.0.0.1, h2 only.

    h2store.py --cert server.pem --key server.key --dir DIR --port-file FILE
               [--goaway-after N]

Binds a free port and writes it to FILE once it listens. Runs on Debian's
python3 with python3-h2 (scripts/install-deps.sh test installs it).

Logs as fakestore.py does: every connection to DIR/connections.log (its
client's port), every request to DIR/requests.log as one JSON line with
method, path, host (the :authority), cookie, time and port.

DIR/routes.json (read again on every request) maps a path, with its query or
without, to an answer, a subset of fakestore.py's fields:
    {"status": 200, "headers": {...}, "body": "UTF-8 text", "body_file": "file in DIR",
     "gzip": true, "delay_ms": 200, "goaway": true}
delay_ms holds that stream's answer back while the others go on. goaway
refuses the request as a server going away does: a GOAWAY frame whose last
stream is the one taken on before it; the connection closes once the streams
up to that one are answered. Other paths get 404.

--goaway-after N: each connection answers its first N streams; the next one
gets a GOAWAY with the last of them as the last stream, as servers say on
reload or at a limit of requests per connection, and the connection closes.
The streams it left out are for the client to send again.
"""

import argparse
import gzip
import json
import os
import select
import socket
import ssl
import sys
import threading
import time

import h2.config
import h2.connection
import h2.events
import h2.exceptions
import hyperframe.frame


class Store:
    def __init__(self, directory, goaway_after):
        self.directory = directory
        self.goaway_after = goaway_after
        self.lock = threading.Lock()

    def append(self, name, line):
        with self.lock:
            with open(os.path.join(self.directory, name), "a", encoding="utf-8") as f:
                f.write(line)

    def routes(self):
        try:
            with open(os.path.join(self.directory, "routes.json"), encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            return {}
        return routes if isinstance(routes, dict) else {}

    def route(self, path):
        routes = self.routes()
        for key in (path, path.split("?", 1)[0]):
            if isinstance(routes.get(key), dict):
                return routes[key]
        return None

    def answer(self, route):
        if route is None:
            return 404, {"content-type": "text/plain"}, b"not found\n"
        headers = {k.lower(): str(v) for k, v in (route.get("headers") or {}).items()
                   if v is not None}
        if "body_file" in route:
            with open(os.path.join(self.directory, route["body_file"]), "rb") as f:
                body = f.read()
        else:
            body = str(route.get("body", "")).encode("utf-8")
        if route.get("gzip"):
            body = gzip.compress(body, compresslevel=9)
        headers.setdefault("content-type", "text/html; charset=utf-8")
        return int(route.get("status") or 200), headers, body


def serve(store, sock, port):
    store.append("connections.log", "%d\n" % port)
    try:
        sock.do_handshake()
    except (OSError, ssl.SSLError):
        sock.close()
        return
    conn = h2.connection.H2Connection(h2.config.H2Configuration(client_side=False,
                                                                header_encoding="utf-8"))
    conn.initiate_connection()
    requests = {}  # stream id: request headers, until the request has ended
    pending = {}  # stream id: the part of its body not yet sent
    accepted = []  # the streams taken on, in order
    held = []  # (when, stream id, status, headers, body): answers held back by delay_ms
    going_away = False  # GOAWAY said: no more streams taken on

    def go_away():
        # Written by hand: h2 sends nothing after its own GOAWAY, and a server
        # still answers the streams up to the last one it names.
        nonlocal going_away
        going_away = True
        frame = hyperframe.frame.GoAwayFrame(0)
        frame.last_stream_id = accepted[-1] if accepted else 0
        frame.error_code = 0
        sock.sendall(conn.data_to_send() + frame.serialize())

    def take(stream_id):
        headers = requests.pop(stream_id)
        path = headers.get(":path", "")
        store.append("requests.log", json.dumps({
            "method": headers.get(":method"), "path": path,
            "host": headers.get(":authority"), "cookie": headers.get("cookie"),
            "time": time.time(), "port": port}) + "\n")
        route = store.route(path)
        if (route is not None and route.get("goaway")) or (
                store.goaway_after and len(accepted) >= store.goaway_after):
            go_away()
            return
        status, extra, body = store.answer(route)
        accepted.append(stream_id)
        delay_s = float(route.get("delay_ms") or 0) / 1000.0 if route else 0.0
        if delay_s > 0:
            held.append((time.monotonic() + delay_s, stream_id, status, extra, body))
        else:
            respond(stream_id, status, extra, body)

    def respond(stream_id, status, extra, body):
        if conn.streams.get(stream_id) is None or conn.streams[stream_id].closed:
            return  # the client gave it up
        conn.send_headers(stream_id, [(":status", str(status)),
                                      ("content-length", str(len(body)))] + list(extra.items()),
                          end_stream=not body)
        if body:
            pending[stream_id] = body

    def flush():
        now = time.monotonic()
        for answer in [a for a in held if a[0] <= now]:
            held.remove(answer)
            respond(*answer[1:])
        # As much of each body as the peer's windows let through.
        for stream_id in list(pending):
            body = pending[stream_id]
            size = min(conn.local_flow_control_window(stream_id), conn.max_outbound_frame_size,
                       len(body))
            while size > 0:
                conn.send_data(stream_id, body[:size], end_stream=size == len(body))
                body = body[size:]
                size = min(conn.local_flow_control_window(stream_id),
                           conn.max_outbound_frame_size, len(body))
            if body:
                pending[stream_id] = body
            else:
                del pending[stream_id]

    try:
        sock.sendall(conn.data_to_send())
        while not (going_away and not pending and not held):
            if held and not sock.pending():
                wait = max(0.0, min(a[0] for a in held) - time.monotonic())
                if not select.select([sock], [], [], wait)[0]:
                    flush()
                    sock.sendall(conn.data_to_send())
                    continue
            data = sock.recv(65536)
            if not data:
                break
            for event in conn.receive_data(data):
                if isinstance(event, h2.events.RequestReceived):
                    requests[event.stream_id] = dict(event.headers)
                    if event.stream_ended and not going_away:
                        take(event.stream_id)
                elif isinstance(event, h2.events.StreamEnded):
                    if event.stream_id in requests and not going_away:
                        take(event.stream_id)
                elif isinstance(event, h2.events.StreamReset):
                    pending.pop(event.stream_id, None)
                    held[:] = [a for a in held if a[1] != event.stream_id]
            flush()
            sock.sendall(conn.data_to_send())
        if going_away:
            # The close follows everything sent; what the client still sends is
            # read and dropped, so that the close is no reset.
            sock.settimeout(2)
            socket.socket.shutdown(sock, socket.SHUT_WR)
            while sock.recv(65536):
                pass
    except (OSError, ssl.SSLError, h2.exceptions.ProtocolError):
        pass
    finally:
        sock.close()


def main():
    parser = argparse.ArgumentParser(description="HTTP/2 store for the tests")
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--goaway-after", type=int, default=0)
    args = parser.parse_args()

    os.makedirs(args.dir, exist_ok=True)
    store = Store(args.dir, args.goaway_after)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    context.set_alpn_protocols(["h2"])
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(128)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w", encoding="ascii") as f:
        f.write("%d\n" % listener.getsockname()[1])
    os.replace(tmp, args.port_file)
    try:
        while True:
            raw, address = listener.accept()
            sock = context.wrap_socket(raw, server_side=True, do_handshake_on_connect=False)
            threading.Thread(target=serve, args=(store, sock, address[1]), daemon=True).start()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
