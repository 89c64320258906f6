#!/usr/bin/python3
"""Two offscreen tidemark instances on two tidemark-rooms front ends that
share one Redis (a redis-server of its own on a free loopback port, in a
temporary directory).

rematch: they meet across the front ends, play to mate and play again.
killed:  the first player's front end is killed mid-game; the second player
         sees that the opponent left.

The games are those of the one-server end-to-end test (online_e2e.py).

Usage: front_ends_e2e.py TIDEMARK TIDEMARK_ROOMS REDIS_SERVER ASSETS {rematch|killed}
"""

import os
import re
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "online"))
import online_e2e as games  # noqa: E402

# The exit status ctest counts as skipped.
SKIPPED = 77
# A dead front end is noticed once its liveness runs out (3 s) at the next
# look (each second).
DEATH_NOTICED_SECONDS = 4.5


# A free port can be taken by another program before redis-server binds it.
REDIS_PORT_ATTEMPTS = 5


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def answers_as(port, pid):
    """Whether the redis-server of process `pid` answers on `port`: another
    test's may answer there when ours could not bind it."""
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=0.2) as link:
            link.sendall(b"INFO server\r\n")
            reply = link.makefile("rb")
            header = reply.readline()
            info = reply.read(int(header[1:])) if header.startswith(b"$") else b""
    except OSError:
        return False
    return b"\nprocess_id:%d\r" % pid in info


def start_redis(redis_server, directory):
    for _ in range(REDIS_PORT_ATTEMPTS):
        port = free_port()
        server = subprocess.Popen([redis_server, "--port", str(port), "--bind", "127.0.0.1", "--dir", directory,
                                   "--save", "", "--appendonly", "no"], stdout=subprocess.DEVNULL)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and server.poll() is None:
            if answers_as(port, server.pid):
                return server, "127.0.0.1:%d" % port
            time.sleep(0.05)
        server.kill()
        server.wait(timeout=10)
    raise games.Failure("redis-server did not start")


def start_front_end(rooms, redis):
    """A front end and its address, once it takes players: it listens before
    it has registered with Redis, and turns players away until then."""
    server = subprocess.Popen([rooms, "--port", "0", "--log", "--redis", redis], stdout=subprocess.PIPE, text=True)
    address = None
    available = False
    line = ""
    for line in server.stdout:
        found = re.search(r"event=listening .*address=([0-9.]+:\d+)", line)
        if found:
            address = found.group(1)
        available = available or " event=redis_available" in line
        if address and available:
            # Its log goes on: read, so that it never fills the pipe.
            threading.Thread(target=server.stdout.read, daemon=True).start()
            return server, address
    server.kill()
    raise games.Failure("tidemark-rooms --redis did not start: " + line)


def scripts(scenario):
    if scenario == "rematch":
        return games.scripts("rematch")
    if scenario == "killed":
        return (games.opening(0) + games.rounds(games.ROUNDS_BEFORE_LEAVING) + ["wait 20", "quit"],
                games.opening(games.SECOND_SEARCH_DELAY) + games.rounds(len(games.MOVES)) +
                ["wait %g" % DEATH_NOTICED_SECONDS] + games.leave_after_opponent())
    raise SystemExit("unknown scenario " + scenario)


def run(scenario, tidemark, rooms, redis_server, assets, directory):
    redis, redis_address = start_redis(redis_server, os.path.join(directory, "redis"))
    front_ends = []
    logs = []
    try:
        for _ in range(2):
            front_ends.append(start_front_end(rooms, redis_address))
        first, second = scripts(scenario)
        data_a, player_a = games.play(tidemark, assets, ["--rooms", front_ends[0][1]], directory, first, "a")
        data_b, player_b = games.play(tidemark, assets, ["--rooms", front_ends[1][1]], directory, second, "b")
        if scenario == "killed":
            lines_a = []
            logs = [lines_a]
            games.check(games.read_until_moves(player_a, lines_a), "the first player ended before its moves")
            front_ends[0][0].kill()
            # Its output goes on while the second player finishes.
            drain = threading.Thread(target=lambda: lines_a.extend(player_a.stdout.read().splitlines()), daemon=True)
            drain.start()
            log_b = games.finish(player_b, "player b")
            player_a.kill()
            drain.join(timeout=5)
            logs = [lines_a, log_b]
            games.check(games.OPPONENT_LEFT_POPUP in log_b, "the remaining player sees that the opponent left")
            return
        logs = [games.finish(player_a, "player a"), games.finish(player_b, "player b")]
        infos = [games.game_info(data_a), games.game_info(data_b)]
        games.verify(scenario, tidemark, assets, logs, infos, [data_a, data_b])
    except games.Failure:
        for name, log in zip("ab", logs):
            print("--- player %s ---\n%s" % (name, "\n".join(log)))
        raise
    finally:
        for server, _ in front_ends:
            server.kill()
            server.wait(timeout=10)
        redis.kill()
        redis.wait(timeout=10)


def main():
    tidemark, rooms, redis_server, assets, scenario = sys.argv[1:6]
    if not os.access(redis_server, os.X_OK):
        print("skipped: %s is not installed (scripts/install-deps installs it)" % redis_server)
        return SKIPPED
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    try:
        with tempfile.TemporaryDirectory() as directory:
            os.makedirs(os.path.join(directory, "redis"))
            run(scenario, tidemark, rooms, redis_server, assets, directory)
    except games.Failure as failure:
        print("FAILED: %s" % failure)
        return 1
    print("%s: passed" % scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
