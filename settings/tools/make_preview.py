#!/usr/bin/env python3
"""Makes the settings program's preview picture from the player's loading
picture: the part around the name, the moon and the hills, in the 4:3 shape
of the Windows preview rectangle, small enough to sit in the program's
resources.
"""
import argparse

from PIL import Image

# In the 1920 x 1080 loading picture: the whole name, the moon and the
# ground, 4:3.
CROP = (360, 150, 1600, 1080)
SIZE = (320, 240)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--input", required=True, help="the loading picture (JPEG)")
    parser.add_argument("--output", required=True, help="the JPEG to write")
    args = parser.parse_args()

    image = Image.open(args.input).convert("RGB").crop(CROP).resize(SIZE, Image.LANCZOS)
    image.save(args.output, "JPEG", quality=85)


if __name__ == "__main__":
    main()
