#!/usr/bin/env python3
"""A branch-office link for the benchmarks: a TCP proxy on 127.0.0.1 that forwards to a server's port and
delays every chunk by a set time in each direction, keeping the order of the chunks.

    latency_proxy.py --listen 6543 --target 127.0.0.1:5433 --control 6544 [--rtt-ms 20]

The control port takes one command per connection and answers one line:
    rtt <ms>   sets the round-trip time (half of it each way) for chunks read from then on
    stats      "turns <n> chunks <n> bytes <n>": turns counts the times the client spoke after the
               server had (or first), which is the number of round trips the client waited for
It counts over every connection since the proxy started."""

import argparse
import asyncio
import signal
import time


class Link:
    def __init__(self, rtt_ms):
        self.one_way = rtt_ms / 2000.0
        self.turns = 0
        self.chunks = 0
        self.bytes = 0


async def pump(reader, writer, link, on_chunk):
    # Chunks are queued with the time they may leave; one writer sends them in order.
    queue = asyncio.Queue()

    async def send():
        while True:
            item = await queue.get()
            if item is None:
                break
            due, data = item
            wait = due - time.monotonic()
            if wait > 0:
                await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
        try:
            writer.close()
        except Exception:
            pass

    sender = asyncio.ensure_future(send())
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            on_chunk(len(data))
            await queue.put((time.monotonic() + link.one_way, data))
    except (ConnectionResetError, BrokenPipeError):
        pass
    await queue.put(None)
    try:
        await sender
    except (ConnectionResetError, BrokenPipeError):
        pass


async def serve_client(client_reader, client_writer, link, target):
    host, port = target
    try:
        server_reader, server_writer = await asyncio.open_connection(host, port)
    except OSError:
        client_writer.close()
        return
    sock = server_writer.get_extra_info('socket')
    if sock is not None:
        import socket
        sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    state = {'last': 'server'}

    def from_client(n):
        link.chunks += 1
        link.bytes += n
        if state['last'] == 'server':
            link.turns += 1
        state['last'] = 'client'

    def from_server(n):
        link.chunks += 1
        link.bytes += n
        state['last'] = 'server'

    await asyncio.gather(pump(client_reader, server_writer, link, from_client),
                         pump(server_reader, client_writer, link, from_server))


async def serve_control(reader, writer, link):
    line = (await reader.readline()).decode().strip().split()
    if line[:1] == ['rtt'] and len(line) == 2:
        link.one_way = float(line[1]) / 2000.0
        answer = 'ok'
    elif line[:1] == ['stats']:
        answer = 'turns %d chunks %d bytes %d' % (link.turns, link.chunks, link.bytes)
    else:
        answer = 'unknown command'
    writer.write((answer + '\n').encode())
    await writer.drain()
    writer.close()


async def main():
    p = argparse.ArgumentParser()
    p.add_argument('--listen', type=int, required=True)
    p.add_argument('--target', required=True)
    p.add_argument('--control', type=int, required=True)
    p.add_argument('--rtt-ms', type=float, default=0)
    a = p.parse_args()
    host, port = a.target.rsplit(':', 1)
    link = Link(a.rtt_ms)
    proxy = await asyncio.start_server(lambda r, w: serve_client(r, w, link, (host, int(port))), '127.0.0.1', a.listen)
    control = await asyncio.start_server(lambda r, w: serve_control(r, w, link), '127.0.0.1', a.control)
    stop = asyncio.Event()
    loop = asyncio.get_running_loop()
    for s in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(s, stop.set)
    async with proxy, control:
        await stop.wait()


if __name__ == '__main__':
    asyncio.run(main())
