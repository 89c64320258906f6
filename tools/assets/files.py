"""Files copied or written as text: the label font with its licence, and the shaders
behind the grey look of disabled buttons."""

FONT_SOURCE = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
FONT_COPYRIGHT = "/usr/share/doc/fonts-liberation2/copyright"

VERTEX_SHADER = """\
// Sprite vertices in, untouched; the fragment shader decides the look.
attribute vec4 a_position;
attribute vec4 a_color;
attribute vec2 a_texCoord;

uniform mat4 u_mvpMatrix;

varying vec4 v_color;
varying vec2 v_texCoord;

void main()
{
    gl_Position = u_mvpMatrix * a_position;
    v_color = a_color;
    v_texCoord = a_texCoord;
}
"""

GRAY_SHADER = """\
// Draws a sprite in shades of grey, keeping its transparency: the look of a
// button that cannot be pressed.
#ifdef GL_ES
precision mediump float;
#endif

varying vec4 v_color;
varying vec2 v_texCoord;

uniform sampler2D u_texture;

void main()
{
    vec4 colour = texture2D(u_texture, v_texCoord) * v_color;
    // Rec. 601 luma: green looks brightest to the eye, blue darkest.
    float grey = dot(colour.rgb, vec3(0.299, 0.587, 0.114));
    gl_FragColor = vec4(vec3(grey), colour.a);
}
"""


def font_licence():
    """The copyright and licence paragraph that covers the fonts themselves, as plain text
    (the Debian file indents it and marks blank lines with a dot)."""
    with open(FONT_COPYRIGHT, encoding="utf-8") as f:
        paragraphs = f.read().split("\n\n")
    fonts = next(p for p in paragraphs if p.startswith("Files: *"))
    lines = []
    for line in fonts.splitlines()[1:]:
        if line.startswith(" "):
            line = line[1:]
        lines.append("" if line == "." else line)
    return "Liberation Sans, copied from Debian's fonts-liberation2 as fonts/arial.ttf\n\n" + "\n".join(lines) + "\n"


def build(out):
    with open(FONT_SOURCE, "rb") as f:
        out.binary("fonts/arial.ttf", f.read())
    out.text("fonts/LICENSE-LiberationSans.txt", font_licence())
    out.text("raw/vertex.vsh", VERTEX_SHADER)
    out.text("raw/gray.fsh", GRAY_SHADER)
