"""The application icon for desktop menus: the white knight of the game's pieces on a
rounded sea-blue tile with a wooden rim, drawn afresh at each hicolor size."""

import palette
from draw import Art
from pieces import piece

GRID = 100  # the icon is drawn on a 100-unit square and scaled to each size
SIZES = (48, 64, 128, 256, 512)
KNIGHT_SHARE = 0.78  # of the icon's width


def icon(size):
    art = Art(GRID, GRID, ss=max(4, 4 * size / GRID))
    art.shadow(art.rounded(6, 6, 94, 96, 18), 0, 1.5, 2.0, opacity=0.4)
    art.paint(art.rounded(4, 4, 96, 96, 20), palette.WOOD_DARK)
    art.paint(art.rounded(7, 7, 93, 93, 17), art.gradient([(0.0, palette.TEAL), (1.0, palette.NAVY)], 7, 93))
    tile = art.result(size / GRID).copy()
    knight = piece("w", "knight", size=round(size * KNIGHT_SHARE))
    tile.alpha_composite(knight, ((size - knight.width) // 2, (size - knight.height) // 2))
    return tile


def build(out):
    for size in SIZES:
        out.image(f"icons/tidemark_{size}.png", icon(size))
