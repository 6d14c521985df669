"""Colour values of descriptions: "#RRGGBB", "#RRGGBBAA" or 3 or 4 numbers."""

import numpy as np

from .errors import DescriptionError


def parse_color(value, where, default_alpha=1.0):
    """Returns (r, g, b, a) as floats; numbers are taken as given (0..1 usually)."""
    if isinstance(value, str):
        text = value.lstrip("#")
        if len(text) not in (6, 8):
            raise DescriptionError(where, f"colour text {value!r} is not #RRGGBB or #RRGGBBAA")
        try:
            channels = [int(text[i:i + 2], 16) / 255.0 for i in range(0, len(text), 2)]
        except ValueError:
            raise DescriptionError(where, f"colour text {value!r} is not hexadecimal") from None
    elif isinstance(value, (list, tuple)) and len(value) in (3, 4):
        if not all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in value):
            raise DescriptionError(where, f"colour {value!r} must hold numbers")
        channels = [float(c) for c in value]
    else:
        raise DescriptionError(where, f"colour {value!r} must be a text or 3 or 4 numbers")
    if len(channels) == 3:
        channels.append(default_alpha)
    return tuple(channels)


def to_bytes(color):
    """(r, g, b, a) floats in 0..1 -> four 0..255 integers."""
    return tuple(max(0, min(255, int(round(c * 255.0)))) for c in color)


def color_list(desc, where, count):
    """A generator's "colors": exactly `count` colours, each as four 0..255
    floats for the pictures' arithmetic."""
    colors = desc.get("colors")
    if not isinstance(colors, list) or len(colors) != count:
        raise DescriptionError(where, f"\"colors\" must list {count} colours")
    return [np.array(to_bytes(parse_color(c, f"{where}.colors[{i}]")), dtype=np.float64)
            for i, c in enumerate(colors)]
