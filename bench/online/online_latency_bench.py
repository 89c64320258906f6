#!/usr/bin/python3
"""Two offscreen tidemark instances (--realtime) play game after game against
each other through a tidemark-rooms on 127.0.0.1, both pressing ONLINE MATCH
at the same moment. Prints the matchmaking time (the waiting popup opening to
the game screen, both sides) and the one-way move latency, median and p99.

A move's piece lands on the mover's board and, after its message has
travelled, on the other board; both animations take the same frames, so the
gap between the two landing sounds is the message's way from one game screen
to the other, plus the wait for the receiver's next frame (up to 1/60 s).

Usage: online_latency_bench.py TIDEMARK TIDEMARK_ROOMS ASSETS [RUNS] [GAMES_PER_RUN] [STAGGER_SECONDS]
(a stagger lets the second player press later, for builds whose players
meet only when they do not search together)
"""
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "online"))
import online_e2e as online  # noqa: E402  (the two-player game scripts)

MOVED = "sound snd/12_moved.ogg"
WAITING_POPUP = "popup open 10"
GAME_SCREEN = "screen GameScene"


class Player:
    """One program, its log read as it comes, each line stamped."""

    def __init__(self, command):
        self.lines = []
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                        bufsize=1)
        self.reader = threading.Thread(target=self.read)
        self.reader.start()

    def read(self):
        for line in self.process.stdout:
            self.lines.append((time.monotonic(), line.rstrip("\n")))

    def finish(self):
        self.process.wait(timeout=300)
        self.reader.join()
        return self.lines

    def times_of(self, text):
        return [stamp for stamp, line in self.lines if line.startswith(text)]


def script(games, delay):
    again = []
    for _ in range(games - 1):
        again += ["tap %d %d" % online.REMATCH, "wait 2"] + online.rounds(len(online.MOVES)) + online.after_mate()
    return online.opening(delay) + online.rounds(len(online.MOVES)) + online.after_mate() + again + ["quit"]


def run(tidemark, assets, address, directory, games, stagger, index):
    players = []
    for name, delay in (("a", 0), ("b", stagger)):
        path = os.path.join(directory, "%s%d.txt" % (name, index))
        with open(path, "w") as out:
            out.write("\n".join(script(games, delay)) + "\n")
        data = os.path.join(directory, "%s%d" % (name, index))
        os.makedirs(data)
        players.append(Player([tidemark, "--offscreen", "--realtime", "--log", "--data-dir", data, "--assets",
                               assets, "--rooms", address, "--lang", "en_US", "--country", "US", "--script", path]))
    logs = [player.finish() for player in players]
    a, b = players
    landings = list(zip(a.times_of(MOVED), b.times_of(MOVED)))
    latencies = [abs(tb - ta) * 1000 for ta, tb in landings]
    matchmaking = []
    for player in players:
        opened, started = player.times_of(WAITING_POPUP), player.times_of(GAME_SCREEN)
        if opened and started:
            matchmaking.append((started[0] - opened[0]) * 1000)
    expected = games * len(online.MOVES) * 2
    if len(landings) != expected or len(matchmaking) != 2:
        for name, log in zip("ab", logs):
            print("--- player %s ---\n%s" % (name, "\n".join(line for _, line in log)))
        raise SystemExit("run %d: %d of %d moves landed on both boards" % (index, len(landings), expected))
    return latencies, matchmaking


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(fraction * len(ordered)))]


def main():
    tidemark, rooms, assets = sys.argv[1:4]
    runs = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    games = int(sys.argv[5]) if len(sys.argv) > 5 else 4
    stagger = float(sys.argv[6]) if len(sys.argv) > 6 else 0.0
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    server, ports = online.start_rooms(rooms, [], ["tcp"])
    address = "127.0.0.1:%d" % ports["tcp"]
    latencies, matchmaking = [], []
    try:
        with tempfile.TemporaryDirectory() as directory:
            for index in range(runs):
                moves, searches = run(tidemark, assets, address, directory, games, stagger, index)
                latencies += moves
                matchmaking += searches
    finally:
        server.terminate()
        server.wait(timeout=10)
    print("one-way move latency over %d moves: median %.1f ms, p99 %.1f ms, max %.1f ms" %
          (len(latencies), statistics.median(latencies), percentile(latencies, 0.99), max(latencies)))
    print("matchmaking, the second player pressing %.1f s after the first, %d searches: median %.0f ms, max %.0f ms" %
          (stagger, len(matchmaking), statistics.median(matchmaking), max(matchmaking)))


if __name__ == "__main__":
    main()
