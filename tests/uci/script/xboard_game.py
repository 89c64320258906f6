#!/usr/bin/env python3
"""Plays tidemark-uci against itself through polyglot, the UCI-to-xboard
adapter, as an xboard GUI would: every move is the engine's, polyglot checks
each one against its own rules and ends the game with a result line.

usage: xboard_game.py POLYGLOT TIDEMARK_UCI LEVEL
"""

import re
import sys
import tempfile

from polyglot_session import PolyglotSession, fail

PLY_LIMIT = 400
# Seconds before a silent engine or adapter is given up on.
TIME_LIMIT = 90
RESULT = re.compile(r"^(1-0|0-1|1/2-1/2) \{.*\}$")
# polyglot's thinking output: depth, score, time in centiseconds, nodes, the line.
THINKING = re.compile(r"^(\d+) (-?\+?\d+) (\d+) (\d+) (\S+)")
TROUBLE = ("Illegal", "illegal", "Error", "tellusererror")


def main():
    polyglot, engine, level = sys.argv[1], sys.argv[2], sys.argv[3]
    with tempfile.TemporaryDirectory() as directory:
        session = PolyglotSession(polyglot, engine, directory,
                                  f"Book = false\nResign = false\n[Engine]\nLevel = {level}\n", TIME_LIMIT)
        transcript = session.transcript

        def lines():
            for line in session.lines():
                if line.startswith(TROUBLE):
                    fail("polyglot refused something: " + line, transcript, last=20)
                yield line

        session.send("xboard")
        session.send("protover 2")
        features = lines()
        if not any("done=1" in line for line in features):
            fail("polyglot gave no feature done=1", transcript, last=20)
        session.send("post")
        session.send("new")
        session.send("go")
        plies = 0
        thought = False
        result = None
        for line in features:
            if THINKING.match(line):
                thought = True
            elif line.startswith("move "):
                if not thought:
                    fail("a move without the search's info line before it", transcript, last=20)
                thought = False
                plies += 1
                if plies >= PLY_LIMIT:
                    fail(f"no result after {PLY_LIMIT} plies", transcript, last=20)
                # The engine takes the other side and moves again.
                session.send("go")
            elif RESULT.match(line):
                result = line
                break
        session.quit()
        if result is None:
            fail("the game ended without a result", transcript, last=20)
        print(f"{plies} plies: {result}")


if __name__ == "__main__":
    main()
