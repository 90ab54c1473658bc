#!/usr/bin/env python3
"""A slow link between a client and a server on this machine.

    relay.py --target PORT --rtt-ms MS [--mbit 20] --port-file FILE [--commands]

Listens on 127.0.0.1 (a free port, written to FILE once it listens) and
forwards every connection to 127.0.0.1:PORT. Each direction is one link shared
by every connection: a chunk waits its turn on the link, takes its size over
the bandwidth to pass, and arrives half the round trip later. The TCP handshake
is not delayed (a real link adds a round trip per new connection on top).
Every accepted connection is counted in FILE.connections, one line each.

With --commands it reads commands from standard input, one a line, and
answers each on standard output once done:
    silence   every connection open now goes dead without a word, as a Wi-Fi
              change, a NAT timeout or a VPN reconnect leaves kept
              connections: nothing more passes in either direction, no close
              either, while connections made afterwards work. Answers
              "silenced N", N the connections it struck.
Python's standard library only.
"""

import argparse
import asyncio
import os
import sys

CHUNK = 16 * 1024


class Link:
    """One direction: when the link is next free, the delay, the bandwidth."""

    def __init__(self, delay_s, bytes_per_s):
        self.delay_s = delay_s
        self.bytes_per_s = bytes_per_s
        self.free_at = 0.0

    def arrival(self, now, size):
        start = max(now, self.free_at)
        self.free_at = start + size / self.bytes_per_s
        return self.free_at + self.delay_s


class Connection:
    """One relayed connection; once silent, it passes nothing more."""

    def __init__(self):
        self.silent = False


async def pump(reader, writer, link, connection):
    loop = asyncio.get_running_loop()
    queue = asyncio.Queue()

    async def deliver():
        while True:
            when, data = await queue.get()
            wait = when - loop.time()
            if wait > 0:
                await asyncio.sleep(wait)
            if connection.silent:
                # Swallows what comes, the end included, as a dead link does.
                if data is None:
                    return
                continue
            if data is None:
                break
            writer.write(data)
            await writer.drain()
        try:
            writer.write_eof()
        except (OSError, RuntimeError):
            pass

    delivering = asyncio.ensure_future(deliver())
    try:
        while True:
            data = await reader.read(CHUNK)
            if not data:
                break
            queue.put_nowait((link.arrival(loop.time(), len(data)), data))
    except OSError:
        pass
    queue.put_nowait((link.arrival(loop.time(), 0), None))
    try:
        await delivering
    except OSError:
        pass


async def main():
    parser = argparse.ArgumentParser(description="A slow link for the benchmarks")
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--rtt-ms", type=float, required=True)
    parser.add_argument("--mbit", type=float, default=20.0)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--commands", action="store_true",
                        help="read commands from standard input (see above)")
    args = parser.parse_args()

    delay_s = args.rtt_ms / 2000.0
    bytes_per_s = args.mbit * 1e6 / 8
    up, down = Link(delay_s, bytes_per_s), Link(delay_s, bytes_per_s)
    counter = args.port_file + ".connections"
    open(counter, "w").close()

    open_connections = set()

    async def serve(client_reader, client_writer):
        with open(counter, "a") as f:
            f.write("1\n")
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1",
                                                                         args.target)
        except OSError:
            client_writer.close()
            return
        connection = Connection()
        open_connections.add(connection)
        try:
            await asyncio.gather(pump(client_reader, server_writer, up, connection),
                                 pump(server_reader, client_writer, down, connection),
                                 return_exceptions=True)
        finally:
            open_connections.discard(connection)
        for writer in (client_writer, server_writer):
            writer.close()

    async def obey():
        loop = asyncio.get_running_loop()
        commands = asyncio.StreamReader()
        await loop.connect_read_pipe(lambda: asyncio.StreamReaderProtocol(commands), sys.stdin)
        while True:
            line = await commands.readline()
            if not line:
                return
            if line.strip() == b"silence":
                for connection in open_connections:
                    connection.silent = True
                print("silenced %d" % len(open_connections), flush=True)
            elif line.strip():
                print("unknown command %r" % line.strip().decode(errors="replace"), flush=True)

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % port)
    os.replace(tmp, args.port_file)
    # The loop holds its tasks weakly: this reference keeps the reader alive.
    reader = asyncio.ensure_future(obey()) if args.commands else None
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
