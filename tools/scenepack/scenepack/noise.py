"""Tileable value noise from an integer hash, so that every run and every
machine makes the same pictures and heights (no random generator state)."""

import numpy as np


def _hash(ix, iy, seed):
    """A 32-bit integer hash of lattice points -> floats in [0, 1)."""
    h = (ix.astype(np.uint32) * np.uint32(0x8DA6B343)) ^ (iy.astype(np.uint32) * np.uint32(0xD8163841))
    h ^= np.uint32(seed & 0xFFFFFFFF) * np.uint32(0xCB1AB31F)
    h ^= h >> np.uint32(13)
    h *= np.uint32(0x5BD1E995)
    h ^= h >> np.uint32(15)
    return (h >> np.uint32(8)).astype(np.float64) / float(1 << 24)


def value_noise(width, height, cells, octaves=4, seed=0, persistence=0.5):
    """A width x height field in [0, 1] that tiles: octave k has cells * 2^k
    lattice cells across each side."""
    with np.errstate(over="ignore"):
        u = (np.arange(width, dtype=np.float64) + 0.5) / width
        v = (np.arange(height, dtype=np.float64) + 0.5) / height
        total = np.zeros((height, width))
        weight_sum = 0.0
        weight = 1.0
        for octave in range(octaves):
            period = max(1, int(cells) << octave)
            x = u * period
            y = v * period
            x0 = np.floor(x).astype(np.int64)
            y0 = np.floor(y).astype(np.int64)
            fx = x - x0
            fy = y - y0
            sx = fx * fx * (3.0 - 2.0 * fx)
            sy = fy * fy * (3.0 - 2.0 * fy)
            xs0 = (x0 % period)[None, :]
            xs1 = ((x0 + 1) % period)[None, :]
            ys0 = (y0 % period)[:, None]
            ys1 = ((y0 + 1) % period)[:, None]
            octave_seed = seed * 7919 + octave * 104729
            n00 = _hash(xs0 + 0 * ys0, ys0 + 0 * xs0, octave_seed)
            n10 = _hash(xs1 + 0 * ys0, ys0 + 0 * xs1, octave_seed)
            n01 = _hash(xs0 + 0 * ys1, ys1 + 0 * xs0, octave_seed)
            n11 = _hash(xs1 + 0 * ys1, ys1 + 0 * xs1, octave_seed)
            sxg = sx[None, :]
            syg = sy[:, None]
            top = n00 + (n10 - n00) * sxg
            bottom = n01 + (n11 - n01) * sxg
            total += weight * (top + (bottom - top) * syg)
            weight_sum += weight
            weight *= persistence
        return total / weight_sum


def point_noise(x, y, cell, octaves=3, seed=0, persistence=0.5, gradient=False):
    """Fractal value noise read at world places (arrays x, y in metres):
    lattice cells of "cell" metres, halving with each octave; in [0, 1].
    Any two pictures that read the same places get the same values, so
    light maps of any size or region continue one another. With gradient,
    (value, d/dx, d/dy)."""
    with np.errstate(over="ignore"):
        x = np.asarray(x, dtype=np.float64)
        y = np.asarray(y, dtype=np.float64)
        shape = np.broadcast(x, y).shape
        total, total_x, total_y = np.zeros(shape), np.zeros(shape), np.zeros(shape)
        weight_sum = 0.0
        weight = 1.0
        for octave in range(octaves):
            size = cell / (1 << octave)
            fx, fy = x / size, y / size
            x0, y0 = np.floor(fx), np.floor(fy)
            tx, ty = fx - x0, fy - y0
            sx, sy = tx * tx * (3.0 - 2.0 * tx), ty * ty * (3.0 - 2.0 * ty)
            ix, iy = x0.astype(np.int64), y0.astype(np.int64)
            octave_seed = seed * 7919 + octave * 104729 + 17
            n00 = _hash(ix, iy, octave_seed)
            n10 = _hash(ix + 1, iy, octave_seed)
            n01 = _hash(ix, iy + 1, octave_seed)
            n11 = _hash(ix + 1, iy + 1, octave_seed)
            top = n00 + (n10 - n00) * sx
            bottom = n01 + (n11 - n01) * sx
            total += weight * (top + (bottom - top) * sy)
            if gradient:
                dsx, dsy = 6.0 * tx * (1.0 - tx) / size, 6.0 * ty * (1.0 - ty) / size
                total_x += weight * ((n10 - n00) * (1.0 - sy) + (n11 - n01) * sy) * dsx
                total_y += weight * (bottom - top) * dsy
            weight_sum += weight
            weight *= persistence
        if gradient:
            return total / weight_sum, total_x / weight_sum, total_y / weight_sum
        return total / weight_sum


def _hash3(ix, iy, iz, seed):
    """A 32-bit integer hash of 3-D lattice points -> floats in [0, 1)."""
    with np.errstate(over="ignore"):
        h = (ix.astype(np.uint32) * np.uint32(0x8DA6B343)) ^ (iy.astype(np.uint32) * np.uint32(0xD8163841)) \
            ^ (iz.astype(np.uint32) * np.uint32(0xCB1AB31F)) ^ np.uint32(seed * 0x9E3779B1 & 0xFFFFFFFF)
        h ^= h >> np.uint32(13)
        h *= np.uint32(0x5BD1E995)
        h ^= h >> np.uint32(15)
    return (h >> np.uint32(8)).astype(np.float64) / float(1 << 24)


def _noise3(p, frequency, octaves, seed):
    """Fractal value noise over directions (p: ... x 3), the same across the
    edges of cube faces."""
    total = np.zeros(p.shape[:-1])
    weight, weights = 1.0, 0.0
    for octave in range(octaves):
        q = p * frequency * (1 << octave)
        i = np.floor(q).astype(np.int64)
        f = q - i
        s = f * f * (3.0 - 2.0 * f)
        value = np.zeros(p.shape[:-1])
        for dz in (0, 1):
            for dy in (0, 1):
                for dx in (0, 1):
                    corner = _hash3(i[..., 0] + dx, i[..., 1] + dy, i[..., 2] + dz, seed + octave)
                    wx = s[..., 0] if dx else 1.0 - s[..., 0]
                    wy = s[..., 1] if dy else 1.0 - s[..., 1]
                    wz = s[..., 2] if dz else 1.0 - s[..., 2]
                    value += corner * wx * wy * wz
        total += weight * value
        weights += weight
        weight *= 0.5
    return total / weights
