#!/usr/bin/env python3
"""Plays a two-game match of tidemark-uci against Stockfish in Debian's
xboard, on a virtual X display, with colours alternating: xboard runs each
engine through polyglot, checks every move and adjudicates the end with rules
of its own, and saves the games as PGN with the score and depth it read from
each engine's search. The games must both end in a result that no illegal
move, false claim or crash decided, every move of Tidemark's must carry its
evaluation, and pgn-extract must read the games without a fault and agree
with their results.

Exits 77 (skipped) only when xboard itself cannot start.

usage: xboard_match.py XVFB_RUN XBOARD POLYGLOT TIDEMARK_UCI STOCKFISH PGN_EXTRACT
"""

import os
import pathlib
import re
import signal
import subprocess
import sys
import tempfile

GAMES = 2
# Seconds before the match is given up on; each game is sudden death in
# CLOCK_SECONDS a side, and Tidemark's level, not the clock, paces its moves.
TIME_LIMIT = 45
CLOCK_SECONDS = 5
TIDEMARK_LEVEL = 1
STOCKFISH_SKILL = 0
# A game still undecided after this many moves is drawn by xboard.
DRAW_AFTER_MOVES = 100
EXIT_SKIPPED = 77
# What xvfb-run and xboard say when there is no display to start on.
NO_DISPLAY = re.compile(r"xvfb-run: error|Xvfb failed|[Cc]an(no|')t open display")

RESULTS = ("1-0", "0-1", "1/2-1/2")
# xboard's words for a game that a fault ended rather than the play.
FAULTS = ("illegal", "invalid", "false", "forfeit", "unexpectedly", "user adjudication")
TAG = re.compile(r'^\[(\w+) "(.*)"\]$', re.MULTILINE)
# The last comment of a game, where xboard gives the reason for its result.
REASON = re.compile(r"\{([^{}]*)\}\s*(1-0|0-1|1/2-1/2|\*)\s*$")
# Movetext: a move number, a comment or a move (or the result).
MOVETEXT = re.compile(r"\d+\.(?:\.\.)?|\{([^{}]*)\}|(\S+)")
# What xboard notes after an engine's move from its search lines: score in
# pawns, then depth ("+0.35/2 0.1").
EVALUATION = re.compile(r"^[+-]?\d+\.\d\d/\d+\b")


def fail(message, *details):
    print(message, file=sys.stderr)
    for detail in details:
        print("---\n" + detail[-3000:], file=sys.stderr)
    sys.exit(1)


def xboard_command(args, directory):
    xvfb_run, xboard, polyglot, tidemark, stockfish = args
    return [
        xvfb_run, "-a", xboard,
        "-adapterCommand", f'{polyglot} -noini -ec "%fcp" -ed "%fd"',
        "-fcp", tidemark, "-fUCI", "-fd", directory, "-firstOptions", f"Level={TIDEMARK_LEVEL}",
        "-scp", stockfish, "-sUCI", "-sd", directory,
        "-secondOptions", f"Skill Level={STOCKFISH_SKILL},Threads=1,Hash=16",
        "-matchGames", str(GAMES), "-matchPause", "100",
        "-tc", f"0:{CLOCK_SECONDS:02d}", "-inc", "0",
        "-adjudicateDrawMoves", str(DRAW_AFTER_MOVES),
        "-saveGameFile", str(pathlib.Path(directory) / "match.pgn"),
        "-noGUI", "-xexit", "-saveSettingsOnExit", "false", "-soundMove", "",
        "-debug", "-nameOfDebugFile", str(pathlib.Path(directory) / "xboard.log"),
    ]


def run_match(args, directory):
    # xboard and polyglot keep their settings under $HOME: a scratch one.
    environment = dict(os.environ, HOME=directory)
    try:
        match = subprocess.Popen(xboard_command(args, directory), cwd=directory, env=environment, text=True,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, start_new_session=True)
    except OSError as error:
        return -1, f"xvfb-run: error: {error}"
    try:
        output, _ = match.communicate(timeout=TIME_LIMIT)
    except subprocess.TimeoutExpired:
        os.killpg(match.pid, signal.SIGKILL)
        output, _ = match.communicate()
        return None, output
    return match.returncode, output


def split_games(pgn):
    starts = [m.start() for m in re.finditer(r"^\[Event ", pgn, re.MULTILINE)]
    return [pgn[start:end] for start, end in zip(starts, starts[1:] + [len(pgn)])]


def evaluations(game, white):
    """The comment after each move of one side (None where there is none)."""
    movetext = game[game.rindex("]") + 1:]
    notes = []
    side_white = True
    for comment, move in (match.groups() for match in MOVETEXT.finditer(movetext)):
        if comment is not None:
            if notes and notes[-1] is None and side_white != white:
                notes[-1] = comment.strip()
        elif move is not None and move not in RESULTS:
            if side_white == white:
                notes.append(None)
            side_white = not side_white
    return notes


def check_game(number, game):
    tags = dict(TAG.findall(game))
    players = (tags.get("White", ""), tags.get("Black", ""))
    tidemark_white = number % 2 == 1
    if not players[0 if tidemark_white else 1].startswith("Tidemark") or "Stockfish" not in players[1 if tidemark_white else 0]:
        fail(f"game {number}: the colours do not alternate: {players}", game)
    result = tags.get("Result")
    if result not in RESULTS:
        fail(f"game {number}: no result recorded ({result})", game)
    ending = REASON.search(game)
    if ending is None or ending.group(2) != result:
        fail(f"game {number}: the moves do not end in the result {result} with its reason", game)
    reason = ending.group(1).strip()
    if any(fault in reason.lower() for fault in FAULTS):
        fail(f"game {number}: ended by a fault: {reason}", game)
    # xboard read Tidemark's score and depth for every one of its moves.
    notes = evaluations(game, tidemark_white)
    if not notes or not all(note and EVALUATION.match(note) for note in notes):
        fail(f"game {number}: Tidemark's moves lack the evaluation xboard shows: {notes}", game)
    return f"{players[0]} - {players[1]} {result} {{{reason}}}", result


def check_with_pgn_extract(pgn_extract, directory, results):
    log = pathlib.Path(directory) / "pgn-extract.log"
    extracted = pathlib.Path(directory) / "extracted.pgn"
    # --fixresulttags corrects a Result that the final position contradicts.
    subprocess.run([pgn_extract, "-s", "--fixresulttags", "-l", str(log), "-o", str(extracted),
                    str(pathlib.Path(directory) / "match.pgn")], check=True, timeout=30)
    diagnostics = log.read_text()
    if diagnostics.strip():
        fail("pgn-extract found faults in the saved games", diagnostics)
    read_back = [dict(TAG.findall(game)).get("Result") for game in split_games(extracted.read_text())]
    if read_back != results:
        fail(f"pgn-extract read the results {read_back}, xboard saved {results}", extracted.read_text())


def main():
    *engines, pgn_extract = sys.argv[1:]
    with tempfile.TemporaryDirectory() as directory:
        status, output = run_match(engines, directory)
        log = pathlib.Path(directory) / "xboard.log"
        started = log.exists() and log.stat().st_size > 0
        if not started and NO_DISPLAY.search(output):
            print(f"SKIPPED: xboard could not start on a virtual display (exit {status}):\n{output}")
            sys.exit(EXIT_SKIPPED)
        details = (output, log.read_text(errors="replace") if log.exists() else "")
        if status is None:
            fail(f"the match did not finish within {TIME_LIMIT} s", *details)
        if status != 0:
            fail(f"xboard ended with {status}", *details)
        saved = pathlib.Path(directory) / "match.pgn"
        games = split_games(saved.read_text()) if saved.exists() else []
        if len(games) != GAMES:
            fail(f"{len(games)} games saved, {GAMES} played", *details)
        summaries, results = zip(*(check_game(number, game) for number, game in enumerate(games, 1)))
        check_with_pgn_extract(pgn_extract, directory, list(results))
        print("\n".join(summaries))


if __name__ == "__main__":
    main()
