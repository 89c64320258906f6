#!/usr/bin/env python3
"""Checks the RootScores option as a GUI user meets it: polyglot, the
UCI-to-xboard adapter, shows every info line of the engine as a line of
analysis. Without the option, or with it false, the first move brings only
the search's own line; with it true, one more line per root move (20 from
the initial position).

usage: xboard_root_scores.py POLYGLOT TIDEMARK_UCI
"""

import re
import sys
import tempfile

from polyglot_session import PolyglotSession, fail

# Seconds before a silent engine or adapter is given up on.
TIME_LIMIT = 60
# polyglot's thinking output: depth, score, time in centiseconds, nodes, the line.
THINKING = re.compile(r"^(\d+) (-?\+?\d+) (\d+) (\d+) (.+)$")
ROOT_MOVES_AT_START = 20
# The option's line in the engine section, and the root lines polyglot should show.
CASES = [("", 0), ("RootScores = false\n", 0), ("RootScores = true\n", ROOT_MOVES_AT_START)]


def analysis_before_first_move(polyglot, engine, option):
    """The analysis lines polyglot shows before the engine's first move."""
    with tempfile.TemporaryDirectory() as directory:
        session = PolyglotSession(polyglot, engine, directory, "Book = false\n[Engine]\nLevel = 1\n" + option,
                                  TIME_LIMIT)
        session.send("xboard")
        session.send("protover 2")
        analysis = []
        moved = False
        for line in session.lines():
            if "done=1" in line:
                session.send("post")
                session.send("new")
                session.send("go")
            elif THINKING.match(line):
                analysis.append(THINKING.match(line).group(5))
            elif line.startswith("move "):
                moved = True
                break
        session.quit()
        if not moved:
            fail("no move from the engine", session.transcript)
        return analysis, session.transcript


def main():
    polyglot, engine = sys.argv[1], sys.argv[2]
    for option, expected in CASES:
        analysis, transcript = analysis_before_first_move(polyglot, engine, option)
        roots = [line for line in analysis if line.startswith("root ")]
        label = option.strip() or "no RootScores line"
        if len(roots) != expected:
            fail(f"{label}: {len(roots)} root lines shown, expected {expected}", transcript)
        if len(analysis) == len(roots):
            fail(f"{label}: the search's own line is missing", transcript)
        print(f"{label}: {len(analysis)} analysis lines, {len(roots)} of them root scores")


if __name__ == "__main__":
    main()
