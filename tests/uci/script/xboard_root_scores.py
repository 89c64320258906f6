#!/usr/bin/env python3
"""Checks the RootScores option as a GUI user meets it: polyglot, the
UCI-to-xboard adapter, shows every info line of the engine as a line of
analysis. Without the option, or with it false, the first move brings only
the search's own line; with it true, one more line per root move (20 from
the initial position).

usage: xboard_root_scores.py POLYGLOT TIDEMARK_UCI
"""

import os
import pathlib
import re
import subprocess
import sys
import tempfile
import threading

# Seconds before a silent engine or adapter is given up on.
TIME_LIMIT = 60
# polyglot's thinking output: depth, score, time in centiseconds, nodes, the line.
THINKING = re.compile(r"^(\d+) (-?\+?\d+) (\d+) (\d+) (.+)$")
ROOT_MOVES_AT_START = 20
# The option's line in the engine section, and the root lines polyglot should show.
CASES = [("", 0), ("RootScores = false\n", 0), ("RootScores = true\n", ROOT_MOVES_AT_START)]


def fail(message, transcript):
    # The watchdog's thread must not keep a failed run alive.
    print(message + "\n--- last lines ---\n" + "\n".join(transcript[-30:]), file=sys.stderr)
    os._exit(1)


def analysis_before_first_move(polyglot, engine, option):
    """The analysis lines polyglot shows before the engine's first move."""
    with tempfile.TemporaryDirectory() as directory:
        ini = pathlib.Path(directory) / "tidemark.ini"
        ini.write_text(
            "[PolyGlot]\n"
            f"EngineCommand = {engine}\n"
            f"EngineDir = {directory}\n"
            "Book = false\n"
            "[Engine]\n"
            "Level = 1\n" + option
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

        send("xboard")
        send("protover 2")
        analysis = []
        moved = False
        for line in adapter.stdout:
            line = line.rstrip("\n")
            transcript.append(line)
            if "done=1" in line:
                send("post")
                send("new")
                send("go")
            elif THINKING.match(line):
                analysis.append(THINKING.match(line).group(5))
            elif line.startswith("move "):
                moved = True
                break
        send("quit")
        adapter.wait(timeout=30)
        watchdog.cancel()
        if not moved:
            fail("no move from the engine", transcript)
        return analysis, transcript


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
