"""Embedded image files: a picture encoded as DDS (with mip levels), PNG, JPEG
or TGA, or bytes given as they are."""

import io

from PIL import Image

from . import dds
from .errors import DescriptionError
from .images import make_picture

FORMATS = ("dds", "png", "jpg", "tga", "raw")


def _encode_with_pil(rgba, file_format, desc):
    picture = Image.fromarray(rgba, "RGBA")
    out = io.BytesIO()
    if file_format == "png":
        picture.save(out, "PNG", optimize=False, compress_level=9)
    elif file_format == "jpg":
        picture.convert("RGB").save(out, "JPEG", quality=int(desc.get("quality", 90)), optimize=False,
                                    progressive=False, subsampling=0)
    else:
        picture.save(out, "TGA", rle=False)
    return out.getvalue()


def make_image_file(desc, where, base_dir, dependencies):
    """Returns (file bytes, (width, height) or None for raw bytes)."""
    file_format = desc.get("format")
    if file_format not in FORMATS:
        raise DescriptionError(where, f"\"format\" must be one of {list(FORMATS)}")
    if file_format == "raw":
        try:
            return bytes.fromhex(desc.get("hex", "")), None
        except ValueError:
            raise DescriptionError(where, "\"hex\" must be hexadecimal text") from None
    rgba = make_picture(desc.get("picture"), f"{where}.picture", base_dir, dependencies)
    height, width = rgba.shape[:2]
    if file_format != "dds":
        return _encode_with_pil(rgba, file_format, desc), (width, height)
    pixel_format = desc.get("pixelFormat", "DXT1")
    if pixel_format not in dds.PIXEL_FORMATS:
        raise DescriptionError(where, f"\"pixelFormat\" must be one of {list(dds.PIXEL_FORMATS)}")
    full = dds.full_chain_length(width, height)
    levels = desc.get("mipLevels", 0)
    if not isinstance(levels, int) or isinstance(levels, bool) or levels < 0 or levels > full:
        raise DescriptionError(where, f"\"mipLevels\" must be 0 (the full chain of {full}) to {full}")
    return dds.write_dds(rgba, pixel_format, levels or full), (width, height)
