#!/usr/bin/env python3
"""Draws the player's loading-screen picture: a night landscape in
silhouette under a starry sky with a large moon, and the product's name.

The picture is made for a 1920 x 1080 screen. The player lifts it so that
its bottom edge sits at three quarters of the screen height, where the
loading text and the progress bar begin: the top quarter of the picture is
cut off, and the black ground at its bottom runs on into the black below.
Everything that matters therefore lies in the lower three quarters.

Every shape comes from fixed numbers and a seeded random generator, so the
same script always draws the same picture.
"""
import argparse
import math
import random

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 1920, 1080
SEED = 1987

SKY_TOP = (6, 10, 32)
SKY_HORIZON = (38, 52, 104)
MOON_CENTRE = (1480, 450)
MOON_RADIUS = 96
MOON_LIGHT = (250, 244, 214)
MOON_SHADE = (232, 224, 192)
FAR_HILLS = (22, 28, 58)
NEAR_HILLS = (10, 12, 26)
GROUND = (0, 0, 0)
TITLE = "Vellumar"
TITLE_COLOUR = (236, 228, 200)
TITLE_CENTRE = (860, 590)
TITLE_SIZE = 150


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def draw_sky(image):
    draw = ImageDraw.Draw(image)
    horizon = int(HEIGHT * 0.86)
    for y in range(HEIGHT):
        t = min(1.0, y / horizon)
        draw.line([(0, y), (WIDTH, y)], fill=lerp(SKY_TOP, SKY_HORIZON, t * t))


def draw_stars(image, rng):
    draw = ImageDraw.Draw(image)
    for _ in range(900):
        x = rng.randrange(WIDTH)
        y = int(rng.random() ** 1.3 * HEIGHT * 0.86)
        if math.hypot(x - MOON_CENTRE[0], y - MOON_CENTRE[1]) < MOON_RADIUS * 2.2:
            continue
        brightness = rng.randrange(110, 256)
        size = 2 if rng.random() < 0.06 else 1
        colour = (brightness, brightness, min(255, brightness + 20))
        draw.ellipse([x, y, x + size - 1, y + size - 1], fill=colour)


def draw_moon(image):
    cx, cy = MOON_CENTRE
    glow = Image.new("RGB", image.size, (0, 0, 0))
    glow_draw = ImageDraw.Draw(glow)
    for radius, level in ((MOON_RADIUS * 3.2, 26), (MOON_RADIUS * 2.2, 46), (MOON_RADIUS * 1.5, 70)):
        glow_draw.ellipse([cx - radius, cy - radius, cx + radius, cy + radius], fill=(level, level, int(level * 1.1)))
    # The glow's light adds to the sky.
    image.paste(ImageChops.add(image, glow.filter(ImageFilter.GaussianBlur(60))))

    draw = ImageDraw.Draw(image)
    draw.ellipse([cx - MOON_RADIUS, cy - MOON_RADIUS, cx + MOON_RADIUS, cy + MOON_RADIUS], fill=MOON_LIGHT)
    # A few soft maria, so the disc reads as a moon and not a lamp.
    for dx, dy, r in ((-30, -22, 26), (18, 10, 34), (-8, 42, 18), (40, -40, 14)):
        draw.ellipse([cx + dx - r, cy + dy - r, cx + dx + r, cy + dy + r], fill=MOON_SHADE)


def ridge(rng, base, amplitude, roughness):
    """Heights of a hill line from left to right, as (x, y) points."""
    points = []
    phase = [rng.random() * math.tau for _ in range(4)]
    for x in range(0, WIDTH + 1, 8):
        t = x / WIDTH
        y = base
        y -= amplitude * 0.55 * math.sin(t * math.tau * 1.3 + phase[0])
        y -= amplitude * 0.30 * math.sin(t * math.tau * 3.1 + phase[1])
        y -= amplitude * 0.15 * math.sin(t * math.tau * 7.7 + phase[2])
        y += rng.uniform(-roughness, roughness)
        points.append((x, y))
    return points


def draw_hills(image, rng):
    draw = ImageDraw.Draw(image)
    far = ridge(rng, HEIGHT * 0.85, 55, 2)
    draw.polygon(far + [(WIDTH, HEIGHT), (0, HEIGHT)], fill=FAR_HILLS)
    near = ridge(rng, HEIGHT * 0.92, 40, 1)
    draw.polygon(near + [(WIDTH, HEIGHT), (0, HEIGHT)], fill=NEAR_HILLS)
    # Pines along the near ridge.
    for x, y in near[::3]:
        if rng.random() < 0.45:
            height = rng.uniform(25, 70)
            half = height * 0.28
            draw.polygon([(x, y - height), (x - half, y + 2), (x + half, y + 2)], fill=NEAR_HILLS)
    # The last rows are black: the picture ends where the player's text
    # begins, on black.
    draw.rectangle([0, int(HEIGHT * 0.97), WIDTH, HEIGHT], fill=GROUND)


def draw_title(image, font_path):
    draw = ImageDraw.Draw(image)
    font = ImageFont.truetype(font_path, TITLE_SIZE)
    left, top, right, bottom = draw.textbbox((0, 0), TITLE, font=font)
    x = TITLE_CENTRE[0] - (right - left) / 2 - left
    y = TITLE_CENTRE[1] - (bottom - top) / 2 - top
    shadow = Image.new("L", image.size, 0)
    ImageDraw.Draw(shadow).text((x + 6, y + 8), TITLE, font=font, fill=200)
    shadow = shadow.filter(ImageFilter.GaussianBlur(10))
    image.paste((0, 0, 8), mask=shadow)
    draw.text((x, y), TITLE, font=font, fill=TITLE_COLOUR)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--font", required=True, help="TrueType face of the product name")
    parser.add_argument("--output", required=True, help="the JPEG to write")
    args = parser.parse_args()

    rng = random.Random(SEED)
    image = Image.new("RGB", (WIDTH, HEIGHT))
    draw_sky(image)
    draw_stars(image, rng)
    draw_moon(image)
    draw_hills(image, rng)
    draw_title(image, args.font)
    image.save(args.output, "JPEG", quality=90)


if __name__ == "__main__":
    main()
