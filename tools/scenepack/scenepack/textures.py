"""Embedded image files: a picture encoded as DDS (with mip levels, or six of
them as a cube map), PNG, JPEG or TGA, or bytes given as they are."""

import io

import numpy as np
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


def _merged(base, own):
    """own's keys over base's: a dictionary under both merged key by key,
    anything else (lists too) taken whole from own."""
    out = dict(base)
    for key, value in own.items():
        out[key] = _merged(base[key], value) if isinstance(value, dict) and isinstance(base.get(key), dict) else value
    return out


def images_like(images, where="images"):
    """The description's images, each with "like": name made from the named
    image's description (itself resolved) with its own keys over it (see
    _merged), its own "name" and "comment": cubes of one lake differ only in
    where they are cast from and how they are stored."""
    if not isinstance(images, list):
        return images
    index = {image["name"]: i for i, image in enumerate(images)
             if isinstance(image, dict) and isinstance(image.get("name"), str)}
    done = {}

    def resolve(i, chain):
        image = images[i]
        if not isinstance(image, dict) or "like" not in image:
            return image
        if i not in done:
            like = image["like"]
            if not isinstance(like, str) or like not in index:
                raise DescriptionError(f"{where}[{i}]", f"\"like\" names another image of the description; "
                                                        f"not {like!r}")
            if index[like] in chain:
                raise DescriptionError(f"{where}[{i}]", "\"like\" runs round in a circle: "
                                       + " -> ".join([images[k]["name"] for k in chain] + [like]))
            base = resolve(index[like], chain + [index[like]])
            done[i] = _merged({k: v for k, v in base.items() if k not in ("name", "comment")},
                              {k: v for k, v in image.items() if k != "like"})
        return done[i]

    return [resolve(i, [i]) for i in range(len(images))]


def _cube_faces(desc, where, base_dir, dependencies):
    """The six pictures of a DDS cube map (+X, -X, +Y, -Y, +Z, -Z), square and of one size."""
    pictures = desc["cubeFaces"]
    if desc.get("format") != "dds" or "picture" in desc:
        raise DescriptionError(where, "\"cubeFaces\" makes a DDS cube map and takes the place of \"picture\"")
    if isinstance(pictures, dict) and set(pictures) == {"each"} and isinstance(pictures["each"], dict):
        # One picture for every face, told which face it is: the cubes of a
        # lake differ only in where they are cast from.
        pictures = [dict(pictures["each"], face=face) for face in ("+x", "-x", "+y", "-y", "+z", "-z")]
    if not isinstance(pictures, list) or len(pictures) != 6:
        raise DescriptionError(where, "\"cubeFaces\" lists six pictures (+X, -X, +Y, -Y, +Z, -Z) or is {\"each\": "
                                      "picture} for all six, each told its \"face\"")
    faces = [make_picture(p, f"{where}.cubeFaces[{i}]", base_dir, dependencies) for i, p in enumerate(pictures)]
    shape = faces[0].shape
    if shape[0] != shape[1] or any(face.shape != shape for face in faces):
        raise DescriptionError(where, "the faces of a cube map are square and of one size")
    return faces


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
    faces = None
    if "cubeFaces" in desc:
        faces = _cube_faces(desc, where, base_dir, dependencies)
        rgba = faces[0]
    else:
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
    fade = desc.get("fadeMips")
    if fade is not None:
        if (not isinstance(fade, list) or len(fade) != 2 or not all(isinstance(k, int) and not isinstance(k, bool)
                                                                     for k in fade) or not 1 <= fade[0] <= fade[1]):
            raise DescriptionError(where, "\"fadeMips\" is [first level, level] (1 <= first <= level) "
                                          "over which the levels fade to the mean colour")
        fade = tuple(fade)
    alpha_test = desc.get("alphaTest")
    if alpha_test is not None and (not isinstance(alpha_test, int) or isinstance(alpha_test, bool)
                                   or not 0 < alpha_test < 256):
        raise DescriptionError(where, "\"alphaTest\" is the material's alpha reference, 1 to 255")
    kept_contrast = desc.get("keepContrast")
    if kept_contrast is not None and (not isinstance(kept_contrast, list) or not kept_contrast or faces is not None
                                      or not all(isinstance(c, (int, float)) and not isinstance(c, bool) and 0 < c <= 1
                                                 for c in kept_contrast)):
        raise DescriptionError(where, "\"keepContrast\" lists the share (above 0, at most 1) of the first "
                                      "level's spread the levels from the second on keep at least")
    # A key of the picture: its levels are part of what it paints.
    level_alpha = desc["picture"].get("levelAlpha") if isinstance(desc.get("picture"), dict) else None
    if level_alpha is not None:
        if (not isinstance(level_alpha, list) or not level_alpha or faces is not None or fade or alpha_test
                or not all(isinstance(a, (int, float)) and not isinstance(a, bool) and 0 <= a <= 1
                           for a in level_alpha)):
            raise DescriptionError(where, "\"levelAlpha\" lists the mean alpha (0 to 1) of the levels, largest "
                                          "first, of a plain DDS picture without \"fadeMips\" or \"alphaTest\"")
        contrast = desc["picture"].get("levelContrast", [1.0])
        if (not isinstance(contrast, list) or not contrast
                or not all(isinstance(c, (int, float)) and not isinstance(c, bool) and 0 <= c <= 1 for c in contrast)):
            raise DescriptionError(where, "\"levelContrast\" lists how much of their variation (0 to 1) the levels "
                                          "keep, largest first")
        return _with_level_alpha(rgba, pixel_format, levels or full, level_alpha, contrast), (width, height)
    return dds.write_dds(rgba, pixel_format, levels or full, faces, fade, alpha_test, kept_contrast), (width, height)


def _with_level_alpha(rgba, pixel_format, levels, means, contrast=(1.0,)):
    """A DDS file whose levels' alpha is scaled to the given means (the last
    holding for the smaller levels), its variation in proportion and, with
    the colour's, cut to "contrast" of it (the last holding for the smaller
    levels): far waves, read from the small levels, calm to a faint blur
    rather than stripes across what the water mirrors. The
    level a texel is read from follows how much of the picture a pixel
    covers: on water seen at a low angle the far, smaller levels give the
    mirrored sky a larger share, as a real lake's surface mirrors more the
    lower one looks across it."""
    chain = dds.mip_chain(rgba, levels)
    out = []
    for k, level in enumerate(chain):
        level = level.astype(np.float64)
        keep = float(contrast[min(k, len(contrast) - 1)])
        tone = level[..., :3].mean(axis=(0, 1))
        level[..., :3] = tone + (level[..., :3] - tone) * keep
        target = 255.0 * means[min(k, len(means) - 1)]
        mean = max(level[..., 3].mean(), 1e-6)
        # The ripples in proportion to the share, as far as they fit in
        # 0..255 round it.
        spread = (level[..., 3] - mean) * target / mean * keep
        fit = min(1.0, (255.0 - target) / max(spread.max(), 1e-6), target / max(-spread.min(), 1e-6))
        level[..., 3] = target + spread * fit
        out.append(np.clip(np.rint(level), 0, 255).astype(np.uint8))
    header = dds.write_dds(rgba, pixel_format, levels)[:128]  # "DDS " and the header: sizes and levels
    return header + b"".join(dds.encode_level(level, pixel_format) for level in out)
