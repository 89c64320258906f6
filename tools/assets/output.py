"""Writes generated files under the assets folder and remembers what was written."""

import os

WEBP_QUALITY = 85


class Output:
    def __init__(self, root):
        self.root = root
        self.written = []

    def path(self, relative):
        full = os.path.join(self.root, relative)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        self.written.append(relative)
        return full

    def image(self, relative, image):
        """Saves image in the format its extension names (WebP or PNG)."""
        full = self.path(relative)
        if relative.endswith(".webp"):
            lossless = image.width * image.height <= 64 * 64
            image.save(full, "WEBP", quality=WEBP_QUALITY, method=6, lossless=lossless, exact=False)
        elif relative.endswith(".png"):
            image.save(full, "PNG", optimize=True)
        else:
            raise ValueError("not an image path: " + relative)

    def text(self, relative, content):
        with open(self.path(relative), "w", encoding="utf-8", newline="\n") as f:
            f.write(content)

    def binary(self, relative, data):
        with open(self.path(relative), "wb") as f:
            f.write(data)
