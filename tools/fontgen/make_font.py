#!/usr/bin/python3
"""Makes one bitmap font (".fnt") of the player from a TrueType face.

The glyphs are rendered by FreeType through PIL, white with the coverage in the
alpha channel so that the vertex colour tints them, one cell per character,
every cell as tall as the line, packed row by row into one 32-bit TGA picture.
Kerning comes from the face's own pair adjustments (PIL's raqm layout applies
them; FreeType alone only reads the old 'kern' table, which DejaVu lacks).

The output depends only on the face file, the arguments and the FreeType
version, so a build makes the same bytes every time.

File layout (little-endian): "fnt0", version "0", 3 padding bytes, line height,
texture width, texture height, image byte count, glyph count, kerning pair
count; 32-byte glyph records; 8-byte kerning pairs; the picture.
"""

import argparse
import struct
import sys

from PIL import Image, ImageDraw, ImageFont, features

GLYPH_RECORD = struct.Struct("<B3xiiiiiii")
KERNING_PAIR = struct.Struct("<HHi")
HEADER = struct.Struct("<4sc3xiiiiii")

# A gap between cells so that linear filtering never reaches a neighbour.
CELL_GAP = 2


def character_codes(ranges):
    """'32-126,192-255' -> [32, ..., 126, 192, ..., 255]."""
    codes = []
    for part in ranges.split(","):
        first, _, last = part.partition("-")
        codes.extend(range(int(first), int(last or first) + 1))
    return codes


def largest_face(path, line_height):
    """The face at the largest pixel size whose ascent and descent fit the line."""
    best = None
    for size in range(4, 4 * line_height):
        face = ImageFont.truetype(path, size, layout_engine=ImageFont.Layout.RAQM)
        ascent, descent = face.getmetrics()
        if ascent + descent > line_height:
            break
        best = face
    if best is None:
        sys.exit("make_font: no size of %s fits a line of %d pixels" % (path, line_height))
    return best


class Glyph:
    def __init__(self, code, char, face):
        self.code = code
        self.char = char
        advance = face.getlength(char, features=["-kern", "-liga"])
        left, _, right, _ = face.getbbox(char, anchor="la")
        self.advance = int(round(advance))
        # Ink left of the pen (a 'j' tail) moves the cell left instead of being cut.
        self.x_offset = min(0, left)
        self.width = max(self.advance, right) - self.x_offset
        self.tex_x = 0
        self.tex_y = 0


def pack(glyphs, line_height, size):
    """Places the cells in rows; exits when they do not fit the picture."""
    x, y = CELL_GAP, CELL_GAP
    for glyph in glyphs:
        if x + glyph.width + CELL_GAP > size:
            x, y = CELL_GAP, y + line_height + CELL_GAP
        glyph.tex_x, glyph.tex_y = x, y
        x += glyph.width + CELL_GAP
    if y + line_height + CELL_GAP > size:
        sys.exit("make_font: the glyphs do not fit a %d x %d picture" % (size, size))


def render(glyphs, face, size):
    coverage = Image.new("L", (size, size), 0)
    pen = ImageDraw.Draw(coverage)
    for glyph in glyphs:
        pen.text((glyph.tex_x - glyph.x_offset, glyph.tex_y), glyph.char, font=face, fill=255, anchor="la")
    white = Image.new("L", (size, size), 255)
    return Image.merge("RGBA", (white, white, white, coverage))


def tga_bytes(picture):
    """Uncompressed 32-bit true-colour TGA, bottom row first, no footer."""
    width, height = picture.size
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, width, height, 32, 8)
    rows = picture.transpose(Image.Transpose.FLIP_TOP_BOTTOM)
    return header + rows.tobytes("raw", "BGRA")


def kerning_pairs(glyphs, face):
    """Every ordered pair whose kerned width differs from the plain one by a pixel or more."""
    pairs = []
    for first in glyphs:
        for second in glyphs:
            text = first.char + second.char
            plain = face.getlength(text, features=["-kern", "-liga"])
            kerned = face.getlength(text, features=["kern", "-liga"])
            amount = int(round(kerned - plain))
            if amount:
                pairs.append((ord(first.char), ord(second.char), amount))
    return pairs


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--face", required=True, help="TrueType file")
    parser.add_argument("--code-page", required=True, help="Python codec of the 8-bit characters, e.g. cp1252")
    parser.add_argument("--codes", default="32-126,192-255", help="character code ranges")
    parser.add_argument("--line-height", type=int, required=True)
    parser.add_argument("--texture-size", type=int, required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    if not features.check("raqm"):
        sys.exit("make_font: PIL lacks raqm text layout (Debian: python3-pil with libraqm0)")

    face = largest_face(args.face, args.line_height)
    glyphs = [Glyph(code, bytes([code]).decode(args.code_page), face) for code in character_codes(args.codes)]
    pack(glyphs, args.line_height, args.texture_size)
    image = tga_bytes(render(glyphs, face, args.texture_size))
    pairs = kerning_pairs(glyphs, face)

    out = bytearray(HEADER.pack(b"fnt0", b"0", args.line_height, args.texture_size, args.texture_size,
                                len(image), len(glyphs), len(pairs)))
    for g in glyphs:
        out += GLYPH_RECORD.pack(g.code, g.x_offset, 0, g.tex_x, g.tex_y, g.width, args.line_height, g.advance)
    for first, second, amount in pairs:
        out += KERNING_PAIR.pack(first, second, amount)
    out += image
    with open(args.output, "wb") as stream:
        stream.write(out)


if __name__ == "__main__":
    main()
