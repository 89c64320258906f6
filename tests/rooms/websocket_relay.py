#!/usr/bin/python3
"""Carries TCP connections of the room protocol to a WebSocket room server.

Usage: websocket_relay.py URL [CA-FILE]

Listens on a free port of 127.0.0.1 and prints it on one line. Each TCP
connection gets a WebSocket connection of its own to URL (wss:// trusts only
CA-FILE); every frame read from TCP (a 4-byte big-endian length, then the
body) goes out as one binary message, and every message that comes back is
written to TCP as it is. Either side closing closes both. The client side is
Debian's python3-websockets, a WebSocket implementation we did not write.
"""
import asyncio
import ssl
import struct
import sys

import websockets

HEADER_BYTES = 4


async def tcp_to_websocket(reader, socket):
    while True:
        header = await reader.readexactly(HEADER_BYTES)
        (length,) = struct.unpack(">I", header)
        body = await reader.readexactly(length)
        await socket.send(header + body)


async def websocket_to_tcp(socket, writer):
    async for message in socket:
        writer.write(message if isinstance(message, bytes) else message.encode())
        await writer.drain()


async def relay(url, context, reader, writer):
    try:
        async with websockets.connect(url, ssl=context, compression=None, ping_interval=None,
                                      max_size=None) as socket:
            legs = [asyncio.ensure_future(tcp_to_websocket(reader, socket)),
                    asyncio.ensure_future(websocket_to_tcp(socket, writer))]
            await asyncio.wait(legs, return_when=asyncio.FIRST_COMPLETED)
            for leg in legs:
                leg.cancel()
    except (OSError, asyncio.IncompleteReadError, websockets.WebSocketException):
        pass
    finally:
        writer.close()


async def main():
    url = sys.argv[1]
    context = None
    if url.startswith("wss://"):
        context = ssl.create_default_context(cafile=sys.argv[2])
    server = await asyncio.start_server(lambda r, w: relay(url, context, r, w), "127.0.0.1", 0)
    print(server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
