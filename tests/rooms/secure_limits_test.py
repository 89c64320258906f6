#!/usr/bin/python3
"""tidemark-rooms' connection limits over TLS and over WebSocket (wss).

Usage: secure_limits_test.py TIDEMARK-ROOMS MAKE-CERTIFICATES

Starts the server with TLS on both listeners, a cap of two connections per
address and a short hello deadline. From one source address per case, two
connections are held open without a hello and a third is told "the server
is full" and closed; the two held are then closed by the server, well
before its heartbeat's time-out, having been sent nothing. A case that mixes
the listeners shows that they share one cap. The metrics count every
connection turned away. The client side is Python's ssl and Debian's
python3-websockets.
"""
import asyncio
import os
import re
import signal
import ssl
import subprocess
import sys
import tempfile
import urllib.request

import websockets

PER_ADDRESS = 2
HELLO_TIMEOUT = "0.3"
# The heartbeat's time-out is 10 s: a close within this is the hello
# deadline's doing.
PATIENCE = 5
FULL = b"the server is full"


def start(rooms, directory):
    server = subprocess.Popen(
        [rooms, "--port", "0", "--ws-port", "0", "--tls-cert", os.path.join(directory, "good.pem"),
         "--tls-key", os.path.join(directory, "good.key"), "--metrics", "127.0.0.1:0",
         "--max-connections-per-address", str(PER_ADDRESS), "--hello-timeout", HELLO_TIMEOUT],
        stdout=subprocess.PIPE, text=True)
    ports = {}
    for line in server.stdout:
        found = re.search(r"event=metrics address=127\.0\.0\.1:(\d+)", line)
        if found:
            ports["metrics"] = int(found.group(1))
        found = re.search(r"event=listening transport=(tcp|websocket) address=127\.0\.0\.1:(\d+) tls=on", line)
        if found:
            ports["tls" if found.group(1) == "tcp" else "wss"] = int(found.group(2))
        if len(ports) == 3:
            return server, ports
    raise AssertionError("the server did not say where it listens: %r" % ports)


class TlsLink:
    """A TLS connection to the TCP listener, read as raw bytes."""

    async def open(self, port, context, source):
        self.reader, self.writer = await asyncio.open_connection(
            "127.0.0.1", port, ssl=context, local_addr=(source, 0))

    async def until_closed(self):
        """Everything sent until the server closed the connection."""
        received = b""
        while True:
            try:
                chunk = await self.reader.read(4096)
            except (ConnectionError, ssl.SSLError):
                return received
            if not chunk:
                return received
            received += chunk


class WssLink:
    """A wss connection to the WebSocket listener."""

    async def open(self, port, context, source):
        self.socket = await websockets.connect(
            "wss://127.0.0.1:%d/" % port, ssl=context, local_addr=(source, 0), open_timeout=PATIENCE,
            ping_interval=None, compression=None)

    async def until_closed(self):
        received = b""
        try:
            async for message in self.socket:
                received += message if isinstance(message, bytes) else message.encode()
        except websockets.ConnectionClosed:
            pass
        return received


LINKS = {"tls": TlsLink, "wss": WssLink}

# Name, source address, the two held, the one turned away.
CASES = [
    ("tls", "127.0.0.2", ["tls", "tls"], "tls"),
    ("wss", "127.0.0.3", ["wss", "wss"], "wss"),
    ("tls and wss share the cap", "127.0.0.4", ["tls", "wss"], "wss"),
]


async def closed_within_patience(link):
    """What the link was sent, or None when the server did not close it."""
    try:
        return await asyncio.wait_for(link.until_closed(), PATIENCE)
    except asyncio.TimeoutError:
        return None


async def run_case(ports, context, source, held, extra):
    failures = []
    links = []
    for kind in held:
        link = LINKS[kind]()
        await link.open(ports[kind], context, source)
        links.append(link)
    refused = LINKS[extra]()
    await refused.open(ports[extra], context, source)
    told = await closed_within_patience(refused)
    if told is None or FULL not in told:
        failures.append("the connection past the cap was told %r" % told)
    for kind, link in zip(held, links):
        got = await closed_within_patience(link)
        if got != b"":
            failures.append("a %s connection without a hello: %s" %
                            (kind, "not closed" if got is None else "sent %r" % got))
    return failures


def scrape(port):
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=PATIENCE) as answer:
        return answer.read().decode()


async def check(ports, directory):
    context = ssl.create_default_context(cafile=os.path.join(directory, "ca.pem"))
    failures = []
    for name, source, held, extra in CASES:
        failures += ["%s: %s" % (name, failure) for failure in await run_case(ports, context, source, held, extra)]
    counted = 'tidemark_rooms_refusals_total{reason="the server is full"} %d\n' % len(CASES)
    scraped = scrape(ports["metrics"])
    if counted not in scraped:
        refusals = [line for line in scraped.splitlines() if line.startswith("tidemark_rooms_refusals_total")]
        failures.append("metrics without %r: %r" % (counted, refusals))
    return failures


def main():
    rooms, make_certificates = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([make_certificates, directory], check=True)
        server, ports = start(rooms, directory)
        try:
            failures = asyncio.run(check(ports, directory))
        finally:
            server.send_signal(signal.SIGTERM)
            server.communicate(timeout=10)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
