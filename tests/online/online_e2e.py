#!/usr/bin/python3
"""Two offscreen tidemark instances play each other through a tidemark-rooms
on a free loopback port, driven by scripts.

Colours are drawn at random, so both players run the same moves in screen
terms, each one once the other side's move has landed (white's first at
once). The moves are chosen so that
whoever has black mates on its fifth move (Bxf2, supported by Ne4).

In "quit" the first player ends its program in the middle of the game, in
"kill" it is killed with SIGKILL there; either way its next start books the
game as its loss, once.

Usage: online_e2e.py TIDEMARK TIDEMARK_ROOMS ASSETS {checkmate|rematch|quit|kill}
                     [tls-websocket MAKE-CERTIFICATES WEBSOCKET-RELAY]

With tls-websocket the server has a certificate made for the run: the first
player reaches it with --rooms tls://localhost:PORT, trusting the run's
authority through --ca-file, the second over wss, through a relay on
Debian's python3-websockets.
"""

import os
import re
import signal
import struct
import subprocess
import sys
import tempfile

# Both players' moves as (from row, from column, to row, to column) of the
# screen, player 1 at the bottom: white Nc3 d3 Bf4 Nd5 Bxc7, black Nf6 e6
# Bc5 Ne4 Bxf2#.
MOVES = [(7, 1, 5, 2), (6, 3, 5, 3), (7, 2, 4, 5), (5, 2, 3, 3), (4, 5, 1, 2)]
# Only bounds a failure: the other side's move normally lands well within.
TURN_LIMIT_SECONDS = 20

# The second player presses the online button this long after the first:
# players who search at the same moment meet as well as those who do not.
SECOND_SEARCH_DELAY = 0.0

# Class 5 with two wins and two losses among its results: the winner of the
# first game goes up to Class 4, the loser down to Class 6.
START_BLOCK = "05" + "01010202" + "00" + "00" + "00" * 13

GAME_INFO_FILE = "tmarkgame.dat"
PENDING_FILE = "tmarkpending.dat"
# Logged as each move, of either side, lands on the board (no capture among
# the first moves).
MOVE_LANDED = "sound snd/12_moved.ogg"
# The vanished player has made this many moves.
ROUNDS_BEFORE_LEAVING = 2
START_AGAIN = ["wait 0.5", "quit"]
CLASS_BYTE = 12
RESULT_POPUP = "popup open 17"
OPPONENT_LEFT_POPUP = "popup open 18"

# Buttons of the online result popup (its panel centred on the screen).
SAVE = (185, 360)
REMATCH = (535, 360)
CLOSE = (660, 1010)
ONLINE_BUTTON = (360, 580)


def square(row, col):
    return 45 + 90 * col, 240 + 90 * (7 - row)


def rounds(count):
    # The last wait lets the other side's answer land, or the mate be judged.
    turn = "wait-turn %g" % TURN_LIMIT_SECONDS
    lines = []
    for move in MOVES[:count]:
        lines += [turn, "tap %d %d" % square(move[0], move[1]), "tap %d %d" % square(move[2], move[3])]
    return lines + [turn]


def opening(searchDelay):
    return ["host setSavedData 0 0 0 0 5 " + START_BLOCK,
            "wait-screen MenuScene 10",
            "wait %g" % searchDelay,
            "tap %d %d" % ONLINE_BUTTON,
            "wait-screen GameScene 20"]


def after_mate():
    # The announcement, then the result popup.
    return ["wait 3.5"]


def leave():
    return ["tap %d %d" % CLOSE, "wait-screen MenuScene 5", "quit"]


def leave_after_opponent():
    # The opponent may have left first: its notice lies over the result
    # popup. The back key closes it, then leaves (or, when there was no
    # notice, leaves and then asks on the menu whether to exit).
    return ["back", "wait 0.3", "back", "wait-screen MenuScene 5", "quit"]


def scripts(scenario):
    games = [opening(delay) + rounds(len(MOVES)) + after_mate() for delay in (0, SECOND_SEARCH_DELAY)]
    if scenario == "checkmate":
        return games[0] + ["tap %d %d" % SAVE, "wait 0.5"] + leave(), games[1] + ["wait 2"] + leave_after_opponent()
    if scenario == "rematch":
        again = ["tap %d %d" % REMATCH, "wait 2"] + rounds(len(MOVES)) + after_mate() + leave_after_opponent()
        return games[0] + again, games[1] + again
    if scenario == "quit":
        return (opening(0) + rounds(ROUNDS_BEFORE_LEAVING) + ["quit"],
                opening(SECOND_SEARCH_DELAY) + rounds(len(MOVES)) + leave_after_opponent())
    if scenario == "kill":
        return (opening(0) + rounds(ROUNDS_BEFORE_LEAVING) + ["wait 60", "quit"],
                opening(SECOND_SEARCH_DELAY) + rounds(len(MOVES)) + leave_after_opponent())
    raise SystemExit("unknown scenario " + scenario)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def game_info(directory):
    with open(os.path.join(directory, GAME_INFO_FILE), "rb") as info:
        data = info.read()
    wins, draws, losses = struct.unpack_from("<iii", data)
    return {"wins": wins, "losses": losses, "draws": draws, "class": data[CLASS_BYTE]}


def listening_ports(server, transports):
    """The port of each transport's start-up line, once all have come."""
    ports = {}
    for line in server.stdout:
        found = re.search(r"event=listening transport=(\w+) address=[0-9.]+:(\d+)", line)
        if found:
            ports[found.group(1)] = int(found.group(2))
        if all(transport in ports for transport in transports):
            return ports
    return None


def start_rooms(rooms, extra, transports):
    server = subprocess.Popen([rooms, "--port", "0"] + extra, stdout=subprocess.PIPE, text=True)
    ports = listening_ports(server, transports)
    if not ports:
        server.kill()
        raise Failure("tidemark-rooms did not start")
    return server, ports


def plain_players(rooms, directory, _):
    """One tidemark-rooms over TCP; both players' --rooms arguments."""
    server, ports = start_rooms(rooms, [], ["tcp"])
    arguments = ["--rooms", "127.0.0.1:%d" % ports["tcp"]]
    return [server], arguments, arguments


def secure_players(rooms, directory, tools):
    """One tidemark-rooms over TLS and wss, and a relay to its wss."""
    make_certificates, relay = tools
    subprocess.run([make_certificates, directory], check=True)
    authority = os.path.join(directory, "ca.pem")
    extra = ["--tls-cert", os.path.join(directory, "good.pem"), "--tls-key", os.path.join(directory, "good.key"),
             "--ws-port", "0"]
    server, ports = start_rooms(rooms, extra, ["tcp", "websocket"])
    bridge = subprocess.Popen(["/usr/bin/python3", relay, "wss://localhost:%d/" % ports["websocket"], authority],
                              stdout=subprocess.PIPE, text=True)
    relay_port = int(bridge.stdout.readline())
    tls = ["--rooms", "tls://localhost:%d" % ports["tcp"], "--ca-file", authority]
    websocket = ["--rooms", "127.0.0.1:%d" % relay_port]
    return [server, bridge], tls, websocket


TRANSPORTS = {"tcp": plain_players, "tls-websocket": secure_players}


def play(tidemark, assets, rooms_arguments, directory, script_lines, name):
    script = os.path.join(directory, name + ".txt")
    with open(script, "w") as out:
        out.write("\n".join(script_lines) + "\n")
    data = os.path.join(directory, name)
    os.makedirs(data)
    command = [tidemark, "--offscreen", "--realtime", "--log", "--data-dir", data, "--assets", assets,
               "--lang", "en_US", "--country", "US", "--script", script] + rooms_arguments
    return data, subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)


def finish(process, name):
    try:
        output, _ = process.communicate(timeout=90)
    except subprocess.TimeoutExpired:
        process.kill()
        output, _ = process.communicate()
        raise Failure(name + " did not finish:\n" + output)
    if process.returncode != 0:
        raise Failure("%s ended with %d:\n%s" % (name, process.returncode, output))
    return output.splitlines()


def replay(tidemark, assets, data):
    command = [tidemark, "--offscreen", "--log", "--data-dir", data, "--assets", assets, "--game", "replay:1",
               "--script", os.path.join(data, "..", "replay.txt")]
    with open(os.path.join(data, "..", "replay.txt"), "w") as out:
        out.write("wait 40\nquit\n")
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    check(result.returncode == 0, "the replay failed:\n" + result.stdout)
    return result.stdout.splitlines()


def verify(scenario, tidemark, assets, logs, infos, datas):
    a, b = logs
    if scenario == "checkmate":
        for log in logs:
            check(log.count(RESULT_POPUP) == 1, "a result popup on each side")
        outcomes = sorted((info["wins"], info["losses"]) for info in infos)
        check(outcomes == [(0, 1), (1, 0)], "one win and one loss booked: %s" % infos)
        winner, loser = (infos[0], infos[1]) if infos[0]["wins"] else (infos[1], infos[0])
        check(winner["class"] == 4 and loser["class"] == 6, "the classes changed: %s" % infos)
        winner_log = a if infos[0]["wins"] else b
        check("anim result_upgrade1" in winner_log, "the promotion plays for the winner")
        check(any(name.startswith("tmarkgibo_") for name in os.listdir(datas[0])), "the first player saved the record")
        check(not any(name.startswith("tmarkgibo_") for name in os.listdir(datas[1])), "the second did not")
        shown = replay(tidemark, assets, datas[0])
        check("anim text_checkmate" in shown, "the saved record replays to its checkmate")
    elif scenario == "rematch":
        for log, info in zip(logs, infos):
            check(log.count(RESULT_POPUP) == 2, "two result popups on each side")
            check(info["wins"] == 1 and info["losses"] == 1, "one game each way: %s" % info)
    elif scenario in ("quit", "kill"):
        check(OPPONENT_LEFT_POPUP in b, "the remaining player sees that the opponent left")
        check(infos[1]["wins"] == 1 and infos[1]["losses"] == 0, "the remaining player books the win: %s" % infos[1])
        check(infos[0]["wins"] == 0 and infos[0]["losses"] == 1, "the player who vanished lost: %s" % infos[0])
        check(not os.path.exists(os.path.join(datas[0], PENDING_FILE)), "the unfinished game is booked")


def read_until_moves(process, lines):
    """Reads the player's log into `lines` until both sides' moves of its
    rounds have landed there; false when it ended first."""
    landed = 0
    for line in process.stdout:
        lines.append(line.rstrip("\n"))
        landed += line.startswith(MOVE_LANDED)
        if landed == 2 * ROUNDS_BEFORE_LEAVING:
            return True
    return False


def kill_mid_game(process):
    """Kills the player once its rounds are played; returns what it logged."""
    lines = []
    check(read_until_moves(process, lines), "the first player ended before its moves:\n" + "\n".join(lines))
    process.send_signal(signal.SIGKILL)
    output, _ = process.communicate()
    return lines + output.splitlines()


def start_again(tidemark, assets, rooms_arguments, directory, data):
    """Starts the vanished player's program once more on its data."""
    script = os.path.join(directory, "again.txt")
    with open(script, "w") as out:
        out.write("\n".join(START_AGAIN) + "\n")
    command = [tidemark, "--offscreen", "--log", "--data-dir", data, "--assets", assets,
               "--lang", "en_US", "--country", "US", "--script", script] + rooms_arguments
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
    check(result.returncode == 0, "the second start failed:\n" + result.stdout)


def main():
    tidemark, rooms, assets, scenario = sys.argv[1:5]
    transport = sys.argv[5] if len(sys.argv) > 5 else "tcp"
    os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
    os.environ.setdefault("SDL_VIDEODRIVER", "offscreen")
    logs = []
    servers = []
    try:
        with tempfile.TemporaryDirectory() as directory:
            servers, arguments_a, arguments_b = TRANSPORTS[transport](rooms, directory, sys.argv[6:8])
            first, second = scripts(scenario)
            data_a, player_a = play(tidemark, assets, arguments_a, directory, first, "a")
            data_b, player_b = play(tidemark, assets, arguments_b, directory, second, "b")
            if scenario == "kill":
                logs = [kill_mid_game(player_a), finish(player_b, "player b")]
            else:
                logs = [finish(player_a, "player a"), finish(player_b, "player b")]
            if scenario in ("quit", "kill"):
                check(os.path.exists(os.path.join(data_a, PENDING_FILE)), "the game in progress was marked")
                start_again(tidemark, assets, arguments_a, directory, data_a)
            infos = [game_info(data_a), game_info(data_b)]
            verify(scenario, tidemark, assets, logs, infos, [data_a, data_b])
    except Failure as failure:
        for name, log in zip("ab", logs):
            print("--- player %s ---\n%s" % (name, "\n".join(log)))
        print("FAILED: %s" % failure)
        return 1
    finally:
        for server in servers:
            server.terminate()
            server.wait(timeout=10)
    print("%s: passed" % scenario)
    return 0


if __name__ == "__main__":
    sys.exit(main())
