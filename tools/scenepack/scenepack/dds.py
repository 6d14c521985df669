"""DirectDraw Surface files with a full or partial mip chain, uncompressed
(A8R8G8B8) or block-compressed (DXT1, DXT5) by a small block encoder of our own;
a picture or the six faces of a cube map."""

import struct

import numpy as np
from PIL import Image

# Header flags and capabilities of the file format.
DDSD_CAPS, DDSD_HEIGHT, DDSD_WIDTH, DDSD_PITCH = 0x1, 0x2, 0x4, 0x8
DDSD_PIXELFORMAT, DDSD_MIPMAPCOUNT, DDSD_LINEARSIZE = 0x1000, 0x20000, 0x80000
DDPF_ALPHAPIXELS, DDPF_FOURCC, DDPF_RGB = 0x1, 0x4, 0x40
DDSCAPS_COMPLEX, DDSCAPS_TEXTURE, DDSCAPS_MIPMAP = 0x8, 0x1000, 0x400000
# A cube map names every face it holds; the faces follow one another in the
# order +X, -X, +Y, -Y, +Z, -Z, each with its whole mip chain.
DDSCAPS2_CUBEMAP = 0x200
DDSCAPS2_ALL_FACES = 0xFC00

PIXEL_FORMATS = ("A8R8G8B8", "DXT1", "DXT5")


def full_chain_length(width, height):
    return max(width, height).bit_length()


def fade_levels(chain, start, end):
    """A detail texture's levels from "start" on mixed toward the picture's
    mean colour, wholly so from "end": seen from afar, where a tiling
    texture would show its repeats, it lays an even tone."""
    mean = chain[-1].astype(np.float64).reshape(-1, 4).mean(axis=0)
    out = []
    for k, level in enumerate(chain):
        t = min(1.0, max(0.0, (k - start + 1) / max(1, end - start + 1)))
        out.append(level if t <= 0 else np.clip(np.rint(level * (1.0 - t) + mean * t), 0, 255).astype(np.uint8))
    return out


def keep_contrast(chain, shares):
    """The levels after the first spread round their mean colour by at least
    shares[k - 1] of the first level's spread (the last share holding for the
    smaller levels), as far as fits in 0..255. A box filter averages fine
    light and dark into one grey, so a detail texture read a few tens of
    metres off turns to a flat mud; kept, its tufts and their shade still
    show there. An alpha that varies (a second pattern's brightness) keeps
    its own spread the same way; an even alpha is left as it is."""
    chain = _keep_spread(chain, shares, slice(0, 3), np.array([0.3, 0.59, 0.11]))
    return _keep_spread(chain, shares, slice(3, 4), np.array([1.0]))


def _keep_spread(chain, shares, channels, weights):
    def spread(values):
        return (values.astype(np.float64) @ weights).std()

    first = spread(chain[0][..., channels])
    out = [chain[0]]
    for k, level in enumerate(chain[1:], start=1):
        target = first * float(shares[min(k - 1, len(shares) - 1)])
        have = spread(level[..., channels])
        if have <= 0 or have >= target:
            out.append(level)
            continue
        rgb = level[..., channels].astype(np.float64)
        mean = rgb.reshape(-1, rgb.shape[-1]).mean(axis=0)
        # Spread with a soft shoulder toward white and black: a bright
        # detail texture has little room over its mean, and clipped texels
        # would flatten its highlights and tint the level. The shoulder
        # takes some of the gain back, so it is found by a few steps.
        room = np.where(rgb > mean, 255.0 - mean, mean)
        gain = target / have
        for _ in range(6):
            spread_rgb = mean + room * np.tanh((rgb - mean) * gain / np.maximum(room, 1e-6))
            spread_rgb += mean - spread_rgb.reshape(-1, rgb.shape[-1]).mean(axis=0)
            got = spread(np.clip(spread_rgb, 0, 255))
            if got >= target * 0.98 or gain > 8:
                break
            gain *= target / max(got, 1e-6)
        scaled = level.copy()
        scaled[..., channels] = np.clip(np.rint(spread_rgb), 0, 255).astype(np.uint8)
        out.append(scaled)
    return out


def mip_chain(rgba, levels):
    """The picture and its halvings (box filter), levels pictures in all."""
    chain = [rgba]
    for _ in range(levels - 1):
        h, w = chain[-1].shape[:2]
        nw, nh = max(1, w // 2), max(1, h // 2)
        top = chain[-1].astype(np.uint32)
        if w % 2 == 0 and h % 2 == 0:
            mean = (top[0::2, 0::2] + top[1::2, 0::2] + top[0::2, 1::2] + top[1::2, 1::2] + 2) // 4
            chain.append(mean.astype(np.uint8))
        elif (w == 1 or w % 2 == 0) and (h == 1 or h % 2 == 0):
            if w == 1:
                mean = (top[0::2, :] + top[1::2, :] + 1) // 2
            else:
                mean = (top[:, 0::2] + top[:, 1::2] + 1) // 2
            chain.append(mean.astype(np.uint8))
        else:
            chain.append(np.asarray(Image.fromarray(chain[-1], "RGBA").resize((nw, nh), Image.BOX)))
    return chain


def keep_alpha_coverage(chain, reference):
    """Scales the alpha of every level after the first so that as large a
    share of its texels passes an alpha test against reference (0-255) as
    of the first: averaged alpha thins see-through shapes (leaves, needles)
    under the test as they shrink, so that alpha-tested plants would fade
    away into the distance."""
    target = float((chain[0][..., 3] >= reference).mean())
    out = [chain[0]]
    for level in chain[1:]:
        alpha = level[..., 3].astype(np.float64)
        low, high = 0.0, 255.0 / max(1.0, reference)
        while (np.minimum(alpha * high, 255.0) >= reference).mean() < target and high < 256.0:
            high *= 2.0
        for _ in range(24):
            middle = 0.5 * (low + high)
            if (np.minimum(alpha * middle, 255.0) >= reference).mean() < target:
                low = middle
            else:
                high = middle
        scaled = level.copy()
        scaled[..., 3] = np.clip(np.round(alpha * high), 0, 255).astype(level.dtype)
        out.append(scaled)
    return out


def _blocks(rgba):
    """(block count, 16 pixels, 4 channels) in row order, the picture's edge
    repeated to fill partial blocks."""
    h, w = rgba.shape[:2]
    ph, pw = (h + 3) // 4 * 4, (w + 3) // 4 * 4
    padded = np.pad(rgba, ((0, ph - h), (0, pw - w), (0, 0)), mode="edge")
    grid = padded.reshape(ph // 4, 4, pw // 4, 4, 4).transpose(0, 2, 1, 3, 4)
    return grid.reshape(-1, 16, 4).astype(np.float64)


def _to565(rgb):
    r = np.rint(rgb[..., 0] * 31.0 / 255.0).astype(np.uint32)
    g = np.rint(rgb[..., 1] * 63.0 / 255.0).astype(np.uint32)
    b = np.rint(rgb[..., 2] * 31.0 / 255.0).astype(np.uint32)
    return (r << 11) | (g << 5) | b


def _from565(c):
    r = (c >> 11) & 31
    g = (c >> 5) & 63
    b = c & 31
    return np.stack([(r << 3) | (r >> 2), (g << 2) | (g >> 4), (b << 3) | (b >> 2)], axis=-1).astype(np.float64)


def _color_endpoints(rgb):
    """Two colours spanning the block: its box corners, oriented along the way
    the channels vary together, pulled in slightly."""
    lo = rgb.min(axis=1)
    hi = rgb.max(axis=1)
    centered = rgb - rgb.mean(axis=1, keepdims=True)
    spread = hi - lo
    main = np.argmax(spread, axis=1)
    main_values = np.take_along_axis(centered, main[:, None, None].repeat(3, axis=2), axis=2)[:, :, 0]
    covariance = (centered * main_values[:, :, None]).sum(axis=1)
    flip = covariance < 0
    start = np.where(flip, hi, lo)
    end = np.where(flip, lo, hi)
    inset = (end - start) / 16.0
    return np.clip(start + inset, 0, 255), np.clip(end - inset, 0, 255)


def _pack_indices(indices, bits):
    shifts = np.arange(16, dtype=np.uint64) * np.uint64(bits)
    return (indices.astype(np.uint64) << shifts[None, :]).sum(axis=1, dtype=np.uint64)


def _color_blocks(blocks, transparent_mode):
    rgb = blocks[:, :, :3]
    a, b = _color_endpoints(rgb)
    c0, c1 = _to565(a), _to565(b)
    transparent = (blocks[:, :, 3] < 128) if transparent_mode else np.zeros(blocks.shape[:2], dtype=bool)
    three_colour = transparent.any(axis=1)
    # Four-colour blocks need c0 > c1, three-colour blocks c0 <= c1.
    swap = np.where(three_colour, c0 > c1, c0 < c1)
    c0, c1 = np.where(swap, c1, c0), np.where(swap, c0, c1)
    p0, p1 = _from565(c0), _from565(c1)
    four = np.stack([p0, p1, (2 * p0 + p1) / 3.0, (p0 + 2 * p1) / 3.0], axis=1)
    three = np.stack([p0, p1, (p0 + p1) / 2.0, np.full_like(p0, 1e9)], axis=1)
    palette = np.where(three_colour[:, None, None], three, four)
    distance = ((rgb[:, :, None, :] - palette[:, None, :, :]) ** 2).sum(axis=3)
    indices = np.argmin(distance, axis=2)
    indices = np.where(transparent, 3, indices)
    indices = np.where((c0 == c1)[:, None] & ~transparent, 0, indices)
    out = np.zeros((blocks.shape[0], 8), dtype=np.uint8)
    out[:, 0:2] = c0.astype("<u2").view(np.uint8).reshape(-1, 2)
    out[:, 2:4] = c1.astype("<u2").view(np.uint8).reshape(-1, 2)
    out[:, 4:8] = _pack_indices(indices, 2).astype("<u4").view(np.uint8).reshape(-1, 4)
    return out


def _alpha_blocks(blocks):
    alpha = blocks[:, :, 3]
    a0 = alpha.max(axis=1)
    a1 = alpha.min(axis=1)
    weights = np.array([0, 7, 1, 2, 3, 4, 5, 6], dtype=np.float64)  # share of a1 in 7ths
    palette = (a0[:, None] * (7.0 - weights)[None, :] + a1[:, None] * weights[None, :]) / 7.0
    palette = np.floor(palette)
    indices = np.argmin(np.abs(alpha[:, :, None] - palette[:, None, :]), axis=2)
    indices = np.where((a0 == a1)[:, None], 0, indices)
    packed = _pack_indices(indices, 3)
    out = np.zeros((blocks.shape[0], 8), dtype=np.uint8)
    out[:, 0] = a0.astype(np.uint8)
    out[:, 1] = a1.astype(np.uint8)
    out[:, 2:8] = packed.astype("<u8").view(np.uint8).reshape(-1, 8)[:, :6]
    return out


def encode_level(rgba, pixel_format):
    if pixel_format == "A8R8G8B8":
        return rgba[:, :, [2, 1, 0, 3]].tobytes()  # B, G, R, A in memory
    blocks = _blocks(rgba)
    if pixel_format == "DXT1":
        return _color_blocks(blocks, transparent_mode=True).tobytes()
    return np.concatenate([_alpha_blocks(blocks), _color_blocks(blocks, transparent_mode=False)], axis=1).tobytes()


def write_dds(rgba, pixel_format, levels, cube_faces=None, fade=None, alpha_test=None, contrast=None):
    """The complete file: header and every level, largest first. With
    cube_faces (six pictures of one square size, rgba unused) a cube map;
    with fade (start, end) the levels fade to the mean (fade_levels); with
    alpha_test (a reference 0-255) the smaller levels keep the first's
    share of texels that pass the test (keep_alpha_coverage); with contrast
    [share, ...] the smaller levels keep that share of the first's spread
    (keep_contrast), before they fade."""
    faces = cube_faces if cube_faces is not None else [rgba]
    h, w = faces[0].shape[:2]
    flags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT
    caps = DDSCAPS_TEXTURE
    caps2 = 0
    if cube_faces is not None:
        caps |= DDSCAPS_COMPLEX
        caps2 = DDSCAPS2_CUBEMAP | DDSCAPS2_ALL_FACES
    if levels > 1:
        flags |= DDSD_MIPMAPCOUNT
        caps |= DDSCAPS_COMPLEX | DDSCAPS_MIPMAP
    if pixel_format == "A8R8G8B8":
        flags |= DDSD_PITCH
        pitch_or_size = w * 4
        pixel = struct.pack("<8I", 32, DDPF_RGB | DDPF_ALPHAPIXELS, 0, 32,
                            0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    else:
        flags |= DDSD_LINEARSIZE
        block_bytes = 8 if pixel_format == "DXT1" else 16
        pitch_or_size = max(1, (w + 3) // 4) * max(1, (h + 3) // 4) * block_bytes
        pixel = struct.pack("<II4s5I", 32, DDPF_FOURCC, pixel_format.encode("ascii"), 0, 0, 0, 0, 0)
    header = struct.pack("<7I", 124, flags, h, w, pitch_or_size, 0, levels) + b"\0" * 44 + pixel
    header += struct.pack("<5I", caps, caps2, 0, 0, 0)
    def chain(face):
        # Fading reads the whole chain down to one texel, so it is built
        # whole and cut to the levels kept after it.
        levels_of_face = mip_chain(face, full_chain_length(w, h) if fade else levels)
        if contrast:
            levels_of_face = keep_contrast(levels_of_face, contrast)
        if fade:
            levels_of_face = fade_levels(levels_of_face, *fade)[:levels]
        if alpha_test is not None:
            levels_of_face = keep_alpha_coverage(levels_of_face, alpha_test)
        return levels_of_face

    data = b"".join(encode_level(level, pixel_format) for face in faces for level in chain(face))
    return b"DDS " + header + data
