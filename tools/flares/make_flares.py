#!/usr/bin/env python3
"""Draws the nine lens-flare pictures "Flare01.jpg" to "Flare09.jpg".

Each picture is a light shape on black: the player adds the flares onto the
frame and takes each pixel's strength from the mean of its colour, so black
is "nothing" and the brightest parts show most. The shapes are the ones a
camera lens makes of a bright light: soft glows, rings, a six-sided iris
ghost and a streaked star for the sun itself. All of them come from formulas,
so the same script always draws the same pictures.
"""
import argparse
import math
import os

from PIL import Image

SIZE = 256


def _clamp(value):
    return max(0, min(255, int(round(value))))


def _radial(colour, profile):
    """A picture whose pixel at distance r (0 at the centre, 1 at the edge
    of the inscribed circle) and angle a is colour x profile(r, a)."""
    image = Image.new("RGB", (SIZE, SIZE))
    pixels = image.load()
    half = (SIZE - 1) / 2.0
    for y in range(SIZE):
        for x in range(SIZE):
            dx, dy = (x - half) / half, (y - half) / half
            r = math.hypot(dx, dy)
            a = math.atan2(dy, dx)
            k = max(0.0, min(1.0, profile(r, a))) if r <= 1.0 else 0.0
            pixels[x, y] = tuple(_clamp(c * k) for c in colour)
    return image


def glow(r, a):
    """A soft round glow that reaches black at the edge."""
    return (1.0 - r) ** 2


def ring(radius, width):
    def profile(r, a):
        return math.exp(-((r - radius) / width) ** 2) * (1.0 - r)
    return profile


def disc(radius, edge):
    """A flat disc with a soft edge: the ghost of a round iris."""
    def profile(r, a):
        return 0.6 * (1.0 - max(0.0, min(1.0, (r - radius) / edge)))
    return profile


def hexagon(radius, edge):
    """A six-sided ghost of the lens's iris: a faint veil, a little brighter
    toward its rim. Kept quiet: the big ghost lies over the sunset, and a
    bright outline there reads as a drawn shape, not as light in a lens."""
    def profile(r, a):
        sector = (a % (math.pi / 3.0)) - math.pi / 6.0
        rim = radius * math.cos(math.pi / 6.0) / math.cos(sector)
        inside = 1.0 - max(0.0, min(1.0, (r - rim) / edge))
        return inside * (0.15 + 0.3 * min(1.0, r / rim) ** 3)
    return profile


def star(rays, sharpness):
    """The sun's own streaks: a bright core with thin rays."""
    def profile(r, a):
        streak = abs(math.cos(a * rays / 2.0)) ** sharpness
        core = (1.0 - r) ** 3
        return core + 0.8 * streak * (1.0 - r) ** 1.5
    return profile


# In file order: colour (r, g, b) and shape.
FLARES = [
    ((255, 250, 235), star(6, 60)),        # Flare01: the sun's streaks
    ((120, 170, 255), ring(0.8, 0.06)),    # Flare02: a thin blue ring
    ((190, 140, 90), glow),                # Flare03: a wide warm glow
    ((140, 255, 160), disc(0.55, 0.08)),   # Flare04: a green iris disc
    ((255, 140, 110), hexagon(0.7, 0.05)), # Flare05: a red iris hexagon
    ((160, 140, 255), hexagon(0.6, 0.16)), # Flare06: a violet iris hexagon
    ((255, 230, 160), ring(0.55, 0.15)),   # Flare07: a soft golden ring
    ((60, 110, 150), glow),                # Flare08: a faint cool halo
    ((150, 160, 190), ring(0.85, 0.04)),   # Flare09: a faint wide ring
]


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--output-dir", required=True, help="the folder to write the pictures into")
    args = parser.parse_args()
    os.makedirs(args.output_dir, exist_ok=True)
    for index, (colour, profile) in enumerate(FLARES, start=1):
        image = _radial(colour, profile)
        image.save(os.path.join(args.output_dir, "Flare%02i.jpg" % index), "JPEG", quality=92)


if __name__ == "__main__":
    main()
