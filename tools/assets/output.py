"""Writes generated files under the assets folder and remembers what was written."""

import os

import words

WEBP_QUALITY = 85
# Fifteen copies of every worded image: a little more compression keeps the
# repository small while the words stay crisp.
COPY_WEBP_QUALITY = 75


class Output:
    def __init__(self, root):
        self.root = root
        self.written = []
        self.quality = WEBP_QUALITY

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
            image.save(full, "WEBP", quality=self.quality, method=6, lossless=lossless, exact=False)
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


class LanguageOutput(Output):
    """Writes one language's copies, under lang/CODE/: only of the images in which
    that language changed a word (or that its caller says it changed); the others
    stay the game's own."""

    def __init__(self, root, lang):
        super().__init__(root)
        self.prefix = f"lang/{lang}/"
        self.quality = COPY_WEBP_QUALITY
        words.take_translated()

    def image(self, relative, image, always=False):
        if words.take_translated() or always:
            super().image(self.prefix + relative, image)

    def text(self, relative, content):
        super().text(self.prefix + relative, content)

    def binary(self, relative, data):
        pass
