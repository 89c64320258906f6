#!/usr/bin/env python3
"""Plays tidemark-uci against itself through polyglot, the UCI-to-xboard
adapter, as an xboard GUI would: every move is the engine's, polyglot checks
each one against its own rules and ends the game with a result line.

usage: xboard_game.py POLYGLOT TIDEMARK_UCI LEVEL
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading

PLY_LIMIT = 400
# Seconds before a silent engine or adapter is given up on.
TIME_LIMIT = 90
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2) \{.*\}$")
# polyglot's thinking output: depth, score, time in centiseconds, nodes, the line.
THINKING = re.compile(r"^(\d+) (-?\+?\d+) (\d+) (\d+) (\S+)")
TROUBLE = ("Illegal", "illegal", "Error", "tellusererror")


def fail(message, transcript):
    # The watchdog's thread must not keep a failed run alive.
    print(message + "\n--- last lines ---\n" + "\n".join(transcript[-20:]), file=sys.stderr)
    os._exit(1)


def main():
    polyglot, engine, level = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as directory:
        ini = pathlib.Path(directory) / "tidemark.ini"
        ini.write_text(
            "[PolyGlot]\n"
            f"EngineCommand = {engine}\n"
            f"EngineDir = {directory}\n"
            "Book = false\n"
            "Resign = false\n"
            "[Engine]\n"
            f"Level = {level}\n"
        )
        adapter = subprocess.Popen([polyglot, str(ini)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   text=True, bufsize=1, cwd=directory)
        transcript = []
        watchdog = threading.Timer(TIME_LIMIT, adapter.kill)
        watchdog.start()

        def send(line):
            transcript.append("> " + line)
            adapter.stdin.write(line + "\n")
            adapter.stdin.flush()

        def lines():
            for line in adapter.stdout:
                line = line.rstrip("\n")
                transcript.append(line)
                if line.startswith(TROUBLE):
                    fail("polyglot refused something: " + line, transcript)
                yield line

        send("xboard")
        send("protover 2")
        features = lines()
        if not any("done=1" in line for line in features):
            fail("polyglot gave no feature done=1", transcript)
        send("post")
        send("new")
        send("go")
        plies = 0
        thought = False
        result = None
        for line in features:
            if THINKING.match(line):
                thought = True
            elif line.startswith("move "):
                if not thought:
                    fail("a move without the search's info line before it", transcript)
                thought = False
                plies += 1
                if plies >= PLY_LIMIT:
                    fail(f"no result after {PLY_LIMIT} plies", transcript)
                # The engine takes the other side and moves again.
                send("go")
            elif RESULT.match(line):
                result = line
                break
        send("quit")
        adapter.wait(timeout=30)
        watchdog.cancel()
        if result is None:
            fail("the game ended without a result", transcript)
        print(f"{plies} plies: {result}")


if __name__ == "__main__":
    main()
