#!/usr/bin/python3
"""tidemark-rooms' WebSocket listener as a browser and a stranger meet it.

Usage: websocket_listener_test.py TIDEMARK-ROOMS MAKE-CERTIFICATES

Starts the server with --ws-port and a certificate made for the run, and
checks with Debian's python3-websockets: wss with a trusted certificate and
an allowed origin is accepted, so is a client that sends no origin (not a
browser page); a page of another origin gets 403; a client trusting only the
system's authorities refuses the certificate; a text message or a binary
message that is not one whole frame ends the connection. The metrics count
the open WebSocket connection and the refused origin. SIGTERM ends the
server with status 0.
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

ALLOWED = "https://play.example.org"


def start(rooms, directory):
    server = subprocess.Popen(
        [rooms, "--port", "0", "--ws-port", "0", "--allow-origin", ALLOWED,
         "--tls-cert", os.path.join(directory, "good.pem"), "--tls-key", os.path.join(directory, "good.key"),
         "--metrics", "127.0.0.1:0"],
        stdout=subprocess.PIPE, text=True)
    metrics = None
    for line in server.stdout:
        found = re.search(r"event=metrics address=127\.0\.0\.1:(\d+)", line)
        if found:
            metrics = int(found.group(1))
        found = re.search(r"event=listening transport=websocket address=127\.0\.0\.1:(\d+) tls=on", line)
        if found:
            return server, int(found.group(1)), metrics
    raise AssertionError("no WebSocket listening line")


def scrape(port):
    with urllib.request.urlopen("http://127.0.0.1:%d/metrics" % port, timeout=5) as answer:
        return answer.read().decode()


async def handshake(url, context, origin=None):
    """'ok', or why the handshake failed."""
    try:
        async with websockets.connect(url, ssl=context, origin=origin, open_timeout=5):
            return "ok"
    except websockets.InvalidStatusCode as refusal:
        return "status %d" % refusal.status_code
    except ssl.SSLCertVerificationError as refusal:
        return "certificate: " + refusal.verify_message


async def closed_after(url, context, message):
    """True when the server ends the connection after `message`."""
    async with websockets.connect(url, ssl=context, open_timeout=5) as socket:
        await socket.send(message)
        try:
            await asyncio.wait_for(socket.recv(), 5)
        except websockets.ConnectionClosed:
            return True
        return False


OPEN_WEBSOCKET = 'tidemark_rooms_connections{transport="websocket"} 1\n'


async def counted(url, context, metrics):
    """The metrics while one WebSocket connection is open, once they count
    it (the server counts it after its answer to the upgrade has gone)."""
    async with websockets.connect(url, ssl=context, open_timeout=5):
        loop = asyncio.get_running_loop()
        deadline = loop.time() + 5
        scraped = await loop.run_in_executor(None, scrape, metrics)
        while OPEN_WEBSOCKET not in scraped and loop.time() < deadline:
            await asyncio.sleep(0.02)
            scraped = await loop.run_in_executor(None, scrape, metrics)
        return scraped


async def check(port, metrics, directory):
    url = "wss://localhost:%d/" % port
    trusted = ssl.create_default_context(cafile=os.path.join(directory, "ca.pem"))
    failures = []

    def expect(name, got, wanted):
        if got != wanted:
            failures.append("%s: got %r, wanted %r" % (name, got, wanted))

    expect("allowed origin", await handshake(url, trusted, ALLOWED), "ok")
    expect("no origin", await handshake(url, trusted), "ok")
    expect("another origin", await handshake(url, trusted, "https://elsewhere.example.org"), "status 403")
    untrusting = ssl.create_default_context()
    got = await handshake(url, untrusting)
    expect("system authorities only", got.startswith("certificate:"), True)
    expect("text message", await closed_after(url, trusted, "hello"), True)
    expect("half a frame", await closed_after(url, trusted, b"\x00\x00\x00\x09\x01"), True)
    expect("frame longer than the message", await closed_after(url, trusted, b"\x00\x00\x00\x01"), True)
    scraped = await counted(url, trusted, metrics)
    expect("open connection counted", OPEN_WEBSOCKET in scraped, True)
    expect("refused origin counted", 'tidemark_rooms_refusals_total{reason="origin not allowed"} 1\n' in scraped, True)
    return failures


def main():
    rooms, make_certificates = sys.argv[1:3]
    with tempfile.TemporaryDirectory() as directory:
        subprocess.run([make_certificates, directory], check=True)
        server, port, metrics = start(rooms, directory)
        try:
            failures = asyncio.run(check(port, metrics, directory))
        finally:
            server.send_signal(signal.SIGTERM)
            rest = server.communicate(timeout=10)[0]
        if server.returncode != 0 or "event=stopped" not in rest:
            failures.append("SIGTERM: status %d, output %r" % (server.returncode, rest))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
