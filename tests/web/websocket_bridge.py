"""A WebSocket front for a tidemark-rooms on TCP, for the browser tests: each
WebSocket connection gets a TCP connection of its own, and the bytes go
across unchanged, binary messages one way and the stream the other. It runs
on a thread of its own, on a free loopback port, until stopped."""

import asyncio
import threading

import websockets


class WebSocketBridge:
    def __init__(self, rooms_host, rooms_port):
        self.rooms = (rooms_host, rooms_port)
        self.port = None
        self._started = threading.Event()
        self._loop = asyncio.new_event_loop()
        self._stop = None
        self._thread = threading.Thread(target=self._run, daemon=True)

    def __enter__(self):
        self._thread.start()
        if not self._started.wait(10):
            raise RuntimeError("the WebSocket bridge did not start")
        return self

    def __exit__(self, *exception):
        self._loop.call_soon_threadsafe(self._stop.set_result, None)
        self._thread.join(10)

    def _run(self):
        asyncio.set_event_loop(self._loop)
        self._loop.run_until_complete(self._serve())

    async def _serve(self):
        self._stop = self._loop.create_future()
        async with websockets.serve(self._carry, "127.0.0.1", 0, max_size=None) as server:
            self.port = server.sockets[0].getsockname()[1]
            self._started.set()
            await self._stop

    async def _carry(self, socket, *_):
        reader, writer = await asyncio.open_connection(*self.rooms)

        async def to_rooms():
            async for message in socket:
                if isinstance(message, str):
                    break
                writer.write(message)
                await writer.drain()

        async def to_browser():
            while data := await reader.read(65536):
                await socket.send(data)

        tasks = [asyncio.ensure_future(to_rooms()), asyncio.ensure_future(to_browser())]
        await asyncio.wait(tasks, return_when=asyncio.FIRST_COMPLETED)
        for task in tasks:
            task.cancel()
        writer.close()
        await socket.close()
