"""polyglot, the UCI-to-xboard adapter, started on tidemark-uci as an xboard
GUI starts it, with a transcript of both directions for failure reports."""

import os
import pathlib
import subprocess
import sys
import threading


def fail(message, transcript, last=30):
    # The watchdog's thread must not keep a failed run alive.
    print(message + "\n--- last lines ---\n" + "\n".join(transcript[-last:]), file=sys.stderr)
    os._exit(1)


class PolyglotSession:
    """polyglot in `directory` with `settings` (the ini's lines after the
    engine's command and folder); killed after `time_limit` seconds."""

    def __init__(self, polyglot, engine, directory, settings, time_limit):
        ini = pathlib.Path(directory) / "tidemark.ini"
        ini.write_text(f"[PolyGlot]\nEngineCommand = {engine}\nEngineDir = {directory}\n" + settings)
        self.transcript = []
        self.adapter = subprocess.Popen([polyglot, str(ini)], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        text=True, bufsize=1, cwd=directory)
        self.watchdog = threading.Timer(time_limit, self.adapter.kill)
        self.watchdog.start()

    def send(self, line):
        self.transcript.append("> " + line)
        self.adapter.stdin.write(line + "\n")
        self.adapter.stdin.flush()

    def lines(self):
        """polyglot's output, each line kept in the transcript."""
        for line in self.adapter.stdout:
            line = line.rstrip("\n")
            self.transcript.append(line)
            yield line

    def quit(self):
        self.send("quit")
        self.adapter.wait(timeout=30)
        self.watchdog.cancel()
