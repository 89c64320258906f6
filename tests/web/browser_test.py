#!/usr/bin/python3
"""The browser build played in a real headless Chromium, by clicks on the
page's canvas, and followed through the lines ?log=1 writes to the console.

Environment: TIDEMARK_WEB_PAGE (the folder scripts/build-web fills),
TIDEMARK_PROGRAM (the desktop program, for the pictures to compare with and
the opponent online), TIDEMARK_ROOMS (the room service) and TIDEMARK_ASSETS.
Run by scripts/test-web.
"""

import contextlib
import os
import re
import struct
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image, ImageChops, ImageStat
from selenium import webdriver
from selenium.webdriver.chrome.service import Service

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PAGE = os.environ.get("TIDEMARK_WEB_PAGE", os.path.join(ROOT, "build-web", "apps", "tidemark-web"))
PROGRAM = os.environ.get("TIDEMARK_PROGRAM", os.path.join(ROOT, "build", "apps", "tidemark", "tidemark"))
ASSETS = os.environ.get("TIDEMARK_ASSETS", os.path.join(ROOT, "assets"))
ROOMS = os.environ.get("TIDEMARK_ROOMS", os.path.join(ROOT, "build", "apps", "tidemark-rooms", "tidemark-rooms"))
sys.path.insert(0, os.path.join(ROOT, "tests", "online"))
import online_e2e as online  # noqa: E402  (the online game's moves, buttons and files)

# The page's canvas is the desktop's default window: 405 x 720 pixels over
# the 720 x 1280 design area.
VIEW_WIDTH, VIEW_HEIGHT = 405, 720
DESIGN_HEIGHT = 1280
PIXELS_PER_UNIT = VIEW_WIDTH / 720

# Longest wait for anything the game is asked to do.
PATIENCE_SECONDS = 60

SELECT_SOUND = "sound snd/10_select.ogg"
MOVED_SOUND = "sound snd/12_moved.ogg"
TWO_PLAYER_RESULT = "popup open 16"
CHECKMATE_SOUND = "sound snd/04_checkmate.ogg"
CLASS_CHOICE = "popup open 3"
# The first-run class choice: the button of Class 10, and the class byte.
CLASS_10_BUTTON = (360, 452)
ONLINE_BUTTON = (360, 580)
CLASS_BYTE = 12
CLASS_10 = 10
UNDO_BUTTON = (360, 60)
UNDO_OFFSET = 4
FIRST_RUN_UNDO_ITEMS = 3

# Fool's mate in screen terms, white at the bottom: f3 e5 g4 Qh4#.
FOOLS_MATE = [(6, 5, 5, 5), (1, 4, 3, 4), (6, 6, 4, 6), (0, 3, 4, 7)]
# After the mate: the announcement, then the result popup settles.
RESULT_SETTLE_SECONDS = 6
# The two renderers (WebGL, the desktop's software rasteriser) filter and
# blend differently: pictures of the same screen differ by about 2 per
# channel on average, pictures of different screens by tens.
SAME_PICTURE_MEAN_DIFFERENCE = 6


def square(row, col):
    return 45 + 90 * col, 240 + 90 * (7 - row)


def log_line(message):
    """The game's own line out of a console message, or None."""
    found = re.search(r'"(.*)"$', message)
    return found.group(1) if found else None


def mean_difference(a, b):
    difference = ImageChops.difference(a.convert("RGB"), b.convert("RGB"))
    return sum(ImageStat.Stat(difference).mean) / 3


@contextlib.contextmanager
def page_server():
    server = subprocess.Popen([sys.executable, os.path.join(ROOT, "scripts", "web_server.py"),
                               "--directory", PAGE, "--port", "0"], stdout=subprocess.PIPE, text=True)
    try:
        found = re.search(r"http://127\.0\.0\.1:(\d+)/", server.stdout.readline())
        if not found:
            raise RuntimeError("the page server did not start")
        yield "http://127.0.0.1:%s/" % found.group(1)
    finally:
        server.terminate()
        server.wait()
        server.stdout.close()


def wait_until(condition, failure, timeout=PATIENCE_SECONDS):
    """Polls condition until it holds; raises failure() after timeout seconds."""
    deadline = time.monotonic() + timeout
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError(failure())
        time.sleep(0.05)


class Page:
    """One browser with a profile of its own, showing the game's page."""

    def __init__(self, address):
        self.address = address
        self.profile = tempfile.TemporaryDirectory()
        options = webdriver.ChromeOptions()
        for argument in ["--headless=new", "--no-sandbox", "--disable-dev-shm-usage",
                         "--autoplay-policy=no-user-gesture-required", "--user-data-dir=" + self.profile.name]:
            options.add_argument(argument)
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        # --window-size gives a smaller viewport than asked for.
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                                    {"width": VIEW_WIDTH, "height": VIEW_HEIGHT, "deviceScaleFactor": 1,
                                     "mobile": False})
        self.lines = []

    def close(self):
        self.driver.quit()
        self.profile.cleanup()

    def open(self, query):
        self.lines = []
        self.driver.get(self.address + query)

    def read_console(self):
        for entry in self.driver.get_log("browser"):
            line = log_line(entry["message"])
            if line is not None:
                self.lines.append(line)
        return self.lines

    def wait_for(self, line, count=1, timeout=PATIENCE_SECONDS):
        wait_until(lambda: self.read_console().count(line) >= count,
                   lambda: "no %d x '%s' in:\n%s" % (count, line, "\n".join(self.lines)), timeout)

    def click(self, point):
        x, y = point[0] * PIXELS_PER_UNIT, (DESIGN_HEIGHT - point[1]) * PIXELS_PER_UNIT
        # SDL takes a button's position from the last motion.
        self.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for kind in ("mousePressed", "mouseReleased"):
            self.driver.execute_cdp_cmd("Input.dispatchMouseEvent",
                                        {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    def touch(self, point):
        x, y = point[0] * PIXELS_PER_UNIT, (DESIGN_HEIGHT - point[1]) * PIXELS_PER_UNIT
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                                    {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
        self.driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})

    def move(self, move, tap=None):
        """Plays a move by clicks (or `tap`) and waits until the piece has landed."""
        tap = tap or self.click
        landed = self.read_console().count(MOVED_SOUND) + 1
        tap(square(move[0], move[1]))
        self.wait_for(SELECT_SOUND, self.lines.count(SELECT_SOUND) + 1)
        tap(square(move[2], move[3]))
        self.wait_for(MOVED_SOUND, landed)

    def awaits_player(self):
        return self.driver.execute_script("return Module._tidemark_awaits_player() == 1")

    def wait_for_turn(self):
        """Until the game takes this side's move, or will take no more."""
        wait_until(self.awaits_player, lambda: "this side's turn never came")

    def wait_for_turn_taken(self):
        """Until the move just played has passed the turn on, or ended the game."""
        wait_until(lambda: not self.awaits_player() or CHECKMATE_SOUND in self.read_console(),
                   lambda: "the move was not taken")

    def screenshot(self, path):
        self.driver.save_screenshot(path)
        return Image.open(path)

    def saved_file(self, name):
        """A file of the page's data directory, as its bytes."""
        return bytes(self.driver.execute_script("return Array.from(FS.readFile('/data/' + arguments[0]))", name))

    def wait_until_saved(self):
        """Until every changed file has reached IndexedDB."""
        script = "return Module._tidemark_files_pending() == 0 && !Module.tidemarkSaving"
        wait_until(lambda: self.driver.execute_script(script), lambda: "the files were never saved")


def desktop_screenshot(script_lines, game, directory):
    script = os.path.join(directory, "desktop.txt")
    shot = os.path.join(directory, "desktop.png")
    with open(script, "w") as out:
        out.write("\n".join(script_lines + ["screenshot " + shot, "quit"]) + "\n")
    environment = dict(os.environ, SDL_AUDIODRIVER="dummy", SDL_VIDEODRIVER="offscreen")
    subprocess.run([PROGRAM, "--offscreen", "--data-dir", os.path.join(directory, "desktop-data"),
                    "--assets", ASSETS, "--lang", "en_US", "--country", "US", "--game", game, "--script", script],
                   check=True, env=environment, timeout=PATIENCE_SECONDS)
    return Image.open(shot)


class BrowserGame(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = page_server()
        cls.address = cls.server.__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def setUp(self):
        self.page = Page(self.address)
        self.addCleanup(self.page.close)
        self.scratch = tempfile.TemporaryDirectory()
        self.addCleanup(self.scratch.cleanup)

    def test_fools_mate_between_two_players_looks_as_on_the_desktop(self):
        self.page.open("?log=1&lang=en_US&country=US&game=two")
        self.page.wait_for("screen GameScene")
        # White plays with the mouse, black with a finger.
        for index, move in enumerate(FOOLS_MATE):
            self.page.move(move, self.page.click if index % 2 == 0 else self.page.touch)
        self.page.wait_for(CHECKMATE_SOUND)
        self.page.wait_for(TWO_PLAYER_RESULT)
        time.sleep(RESULT_SETTLE_SECONDS)
        browser = self.page.screenshot(os.path.join(self.scratch.name, "browser.png"))

        taps = []
        for move in FOOLS_MATE:
            taps += ["tap %d %d" % square(move[0], move[1]), "tap %d %d" % square(move[2], move[3]), "wait 1"]
        desktop_lines = ["wait 0.5"] + taps + ["wait %d" % RESULT_SETTLE_SECONDS]
        desktop = desktop_screenshot(desktop_lines, "two", self.scratch.name)
        self.assertEqual(browser.size, desktop.size)
        self.assertLess(mean_difference(browser, desktop), SAME_PICTURE_MEAN_DIFFERENCE,
                        "mean difference per channel from the desktop's picture")
        # The comparison tells screens apart: the board before the mate is
        # another picture.
        board = desktop_screenshot(["wait 0.5"], "two", self.scratch.name)
        self.assertGreater(mean_difference(browser, board), SAME_PICTURE_MEAN_DIFFERENCE)

    def test_the_page_keeps_drawing_while_the_computer_thinks(self):
        self.page.open("?log=1&lang=en_US&country=US&game=ai:3")
        self.page.wait_for("screen GameScene")
        # Every animation frame the page gets, with its time in milliseconds.
        self.page.driver.execute_script(
            "window.frameTimes = [];"
            "const count = (t) => { window.frameTimes.push(t); requestAnimationFrame(count); };"
            "requestAnimationFrame(count);")
        self.page.move((6, 4, 4, 4))
        asked = self.page.driver.execute_script("return performance.now()")
        self.page.wait_for(MOVED_SOUND, 2)
        answered = self.page.driver.execute_script("return performance.now()")
        times = self.page.driver.execute_script("return window.frameTimes")
        during = [t for t in times if asked <= t <= answered]
        gaps = [b - a for a, b in zip(during, during[1:])]
        self.assertTrue(gaps, "frames while the computer thought")
        # A search on the page's own thread would stop the frames for all
        # of its time; a busy machine may skip a few.
        self.assertLess(max(gaps), 500, "the longest wait for a frame, in ms")

    def test_a_reload_keeps_the_class_and_the_undo_items(self):
        self.page.open("?log=1&lang=en_US&country=US")
        self.page.wait_for(CLASS_CHOICE)
        self.page.click(CLASS_10_BUTTON)
        self.page.wait_for("popup close 3")
        self.page.wait_until_saved()
        # One undo in a game against the computer spends one item.
        self.page.open("?log=1&lang=en_US&country=US&game=ai:1")
        self.page.wait_for("screen GameScene")
        self.page.move((6, 4, 4, 4))
        self.page.wait_for(MOVED_SOUND, 2)
        self.page.click(UNDO_BUTTON)
        wait_until(lambda: struct.unpack_from("<i", self.page.saved_file("tmarkinfo.dat"), UNDO_OFFSET)[0]
                   == FIRST_RUN_UNDO_ITEMS - 1, lambda: "the undo was never saved")
        self.page.wait_until_saved()

        # The page loaded anew, as a player coming back finds it.
        self.page.open("?log=1&lang=en_US&country=US")
        self.page.wait_for("screen MenuScene")
        self.assertNotIn(CLASS_CHOICE, self.page.read_console(), "the class was chosen before")
        self.assertEqual(self.page.saved_file("tmarkgame.dat")[CLASS_BYTE], CLASS_10)
        self.assertEqual(struct.unpack_from("<i", self.page.saved_file("tmarkinfo.dat"), UNDO_OFFSET)[0],
                         FIRST_RUN_UNDO_ITEMS - 1)

    def test_the_page_fetches_the_images_of_its_language_only(self):
        folders = sorted(os.listdir(os.path.join(ASSETS, "lang")))
        cases = [("ja_JP", "ja"), ("pt_BR", "pt_br"), ("en_US", None)]
        for language, folder in cases:
            with self.subTest(language=language):
                self.page.open("?log=1&lang=%s&country=%s" % (language, language[-2:]))
                self.page.wait_for("screen MenuScene")
                present = self.page.driver.execute_script(
                    "return arguments[0].filter((name) => FS.analyzePath('/assets/lang/' + name).exists)", folders)
                self.assertEqual(present, [folder] if folder else [])
                if folder:
                    expected = sum(len(files) for _, _, files in os.walk(os.path.join(ASSETS, "lang", folder)))
                    written = self.page.driver.execute_script(
                        "const count = (path) => FS.readdir(path).filter((name) => name != '.' && name != '..')"
                        "  .reduce((sum, name) => sum + (FS.isDir(FS.stat(path + '/' + name).mode)"
                        "    ? count(path + '/' + name) : 1), 0);"
                        "return count('/assets/lang/' + arguments[0]);", folder)
                    self.assertEqual(written, expected, "every file of the language's folder")

    def test_a_browser_player_mates_a_desktop_player_online(self):
        # The desktop player over TCP, the page over the WebSocket listener,
        # which takes pages of this origin only.
        origin = self.page.address.rstrip("/")
        server, ports = online.start_rooms(ROOMS, ["--ws-port", "0", "--allow-origin", origin], ["tcp", "websocket"])
        self.addCleanup(server.stdout.close)
        self.addCleanup(server.wait)
        self.addCleanup(server.kill)
        # The desktop player asks for a game once the browser's room is open
        # (two searches at one instant end in two rooms).
        desktop_lines = (["wait-screen MenuScene 20", "wait 1", "tap %d %d" % CLASS_10_BUTTON, "wait 2.5",
                          "tap %d %d" % ONLINE_BUTTON, "wait-screen GameScene 30"] + online.rounds(len(online.MOVES))
                         + online.after_mate() + ["tap %d %d" % online.CLOSE, "wait-screen MenuScene 5", "quit"])
        data, desktop = online.play(PROGRAM, ASSETS, ["--rooms", "127.0.0.1:%d" % ports["tcp"]], self.scratch.name,
                                    desktop_lines, "desktop")
        self.addCleanup(desktop.kill)

        self.page.open("?log=1&lang=en_US&country=US&rooms=127.0.0.1:%d" % ports["websocket"])
        self.page.wait_for(CLASS_CHOICE)
        self.page.click(CLASS_10_BUTTON)
        self.page.wait_for("popup close 3")
        self.page.click(ONLINE_BUTTON)
        self.page.wait_for("screen GameScene")
        # Each side plays the same moves on its own board, each when its
        # turn has come: white mates on its fifth.
        for move in online.MOVES:
            self.page.wait_for_turn()
            if CHECKMATE_SOUND in self.page.read_console():
                break
            self.page.click(square(move[0], move[1]))
            self.page.click(square(move[2], move[3]))
            self.page.wait_for_turn_taken()
        self.page.wait_for(online.RESULT_POPUP)
        self.page.wait_until_saved()

        desktop_log = online.finish(desktop, "the desktop player")
        self.assertIn(online.RESULT_POPUP, desktop_log)
        browser_record = struct.unpack_from("<iii", self.page.saved_file(online.GAME_INFO_FILE))
        browser_result = (browser_record[0], browser_record[2])
        desktop_info = online.game_info(data)
        desktop_result = (desktop_info["wins"], desktop_info["losses"])
        self.assertEqual(sorted([browser_result, desktop_result]), [(0, 1), (1, 0)],
                         "one win and one loss, booked on each side")


if __name__ == "__main__":
    unittest.main(verbosity=2)
