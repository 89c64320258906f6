#!/usr/bin/python3
"""Packs one language's own images for the browser page, which fetches only
the pack of the language it plays in: every file under FOLDER, one after
another in OUTPUT.pack, and their paths (under MOUNT), offsets and sizes in
OUTPUT.json.

Usage: pack_language.py FOLDER MOUNT OUTPUT
"""

import json
import os
import sys


def main():
    folder, mount, output = sys.argv[1:4]
    files = []
    offset = 0
    with open(output + ".pack", "wb") as pack:
        for directory, _, names in sorted(os.walk(folder)):
            for name in sorted(names):
                path = os.path.join(directory, name)
                with open(path, "rb") as source:
                    data = source.read()
                pack.write(data)
                files.append([os.path.join(mount, os.path.relpath(path, folder)), offset, len(data)])
                offset += len(data)
    with open(output + ".json", "w") as manifest:
        json.dump({"files": files}, manifest)


if __name__ == "__main__":
    main()
