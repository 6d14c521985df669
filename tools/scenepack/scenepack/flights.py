"""Camera flights ("spline" paths) and the checks that keep them watchable.

The eye and the target each run along a Catmull-Rom curve through their
points in "duration" seconds, written as keys at "fps"; the player blends
the key matrices linearly, so the flight is checked as played, at eight
points between every two keys:

- ground: the points' heights count from the ground of the shape
  "ground" (or, with "heightsOver": "surface", from a lake's water where
  one lies); the eye keeps "clearance" metres over the ground and over any
  lake, and the corners of the near plane (from the
  camera's projection) stay above them, so the picture never shows the
  inside of a hill or the underside of the water;
- scattered things: the eye passes no scattered object (trees, stones)
  nearer than "objectClearance" metres (default 20);
- smoothness (when the path sets either limit): between two keys the
  eye's velocity changes by at most "maxAcceleration" m/s^2 and the view's
  direction turns at a rate that changes by at most "maxTurnAcceleration"
  degrees/s^2, so that no key shows as a jolt (at 4 keys a second, a
  velocity that jumps by 2 m/s from one key to the next fails a limit of
  8 m/s^2).

A flight that fails a check is refused with the time where it fails."""

import math

import numpy as np

from . import matrices, shapes
from .errors import DescriptionError


def _float(value, where, key):
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def curve(points, t, closed):
    """Catmull-Rom through the points at the fractions t (an array). An open
    curve runs on past its ends as straight lines (each end point mirrored
    about its neighbour), so it starts and stops at an even pace, not
    speeding up out of its first point."""
    n = len(points)
    spans = n if closed else n - 1
    x = t * spans
    i = np.minimum(x.astype(np.int64), spans - 1)
    f = (x - i)[:, None]
    if closed:
        p0, p1, p2, p3 = (points[(i + k) % n] for k in (-1, 0, 1, 2))
    else:
        extended = np.concatenate([2 * points[:1] - points[1:2], points, 2 * points[-1:] - points[-2:-1]])
        p0, p1, p2, p3 = (extended[i + 1 + k] for k in (-1, 0, 1, 2))
    return 0.5 * ((2 * p1) + (-p0 + p2) * f + (2 * p0 - 5 * p1 + 4 * p2 - p3) * f * f
                  + (-p0 + 3 * p1 - 3 * p2 + p3) * f * f * f)


def surface(shape, x, y, below=4.0):
    """The ground's height, or the water's where a lake of the shape lies
    over the ground."""
    z = shape.height(x, y)
    for cx, cy, radius, rim in getattr(shape, "basins", []):
        inside = np.hypot(x - cx, y - cy) < radius
        z = np.where(inside, np.maximum(z, rim - below), z)
    return z


def _near_corners(eye, target, up, projection):
    """The four corners of the near plane for every eye and target (n x 4 x 3)."""
    fov = math.radians(_float(projection.get("fovY", 55), "projection", "fovY"))
    aspect = _float(projection.get("aspect", 4.0 / 3.0), "projection", "aspect")
    near = _float(projection.get("near", 1.0), "projection", "near")
    forward = target - eye
    forward /= np.linalg.norm(forward, axis=1, keepdims=True)
    right = np.cross(np.asarray(up, dtype=np.float64)[None, :], forward)
    right /= np.maximum(np.linalg.norm(right, axis=1, keepdims=True), 1e-9)
    upward = np.cross(forward, right)
    half_h = near * math.tan(fov / 2.0)
    half_w = half_h * aspect
    centre = eye + forward * near
    return np.stack([centre + sx * half_w * right + sy * half_h * upward
                     for sx in (-1.0, 1.0) for sy in (-1.0, 1.0)], axis=1)


def _directions(eyes, targets):
    d = targets - eyes
    return d / np.linalg.norm(d, axis=1, keepdims=True)


def check_smoothness(eye_keys, target_keys, step, desc, where):
    """The velocity and turning changes between the played keys' spans."""
    if len(eye_keys) < 3:
        return
    if "maxAcceleration" in desc:
        velocity = np.diff(eye_keys, axis=0) / step
        acceleration = np.linalg.norm(np.diff(velocity, axis=0), axis=1) / step
        limit = _float(desc["maxAcceleration"], where, "maxAcceleration")
        worst = int(np.argmax(acceleration))
        if acceleration[worst] > limit:
            raise DescriptionError(where, f"the eye jolts at {(worst + 1) * step:.2f} s: its velocity changes by "
                                          f"{acceleration[worst]:.1f} m/s^2, more than {limit:g}")
    if "maxTurnAcceleration" in desc:
        d = _directions(eye_keys, target_keys)
        turn = np.degrees(np.arccos(np.clip((d[1:] * d[:-1]).sum(axis=1), -1.0, 1.0))) / step
        turn_change = np.abs(np.diff(turn)) / step
        limit = _float(desc["maxTurnAcceleration"], where, "maxTurnAcceleration")
        worst = int(np.argmax(turn_change))
        if turn_change[worst] > limit:
            raise DescriptionError(where, f"the view jolts at {(worst + 1) * step:.2f} s: its turning changes by "
                                          f"{turn_change[worst]:.1f} degrees/s^2, more than {limit:g}")


def keys(desc, where):
    """The eye's and the target's world positions at the flight's keys (two
    arrays of n x 3), the ground shape (or None), the duration and the keys
    a second, from a "spline" path's description."""
    eyes = np.array(desc.get("eyes", []), dtype=np.float64)
    targets = np.array(desc.get("targets", []), dtype=np.float64)
    if eyes.ndim != 2 or eyes.shape[1:] != (3,) or len(eyes) < 2 or targets.shape != eyes.shape:
        raise DescriptionError(where, "a spline needs two or more \"eyes\" and as many \"targets\", [x, y, z] each")
    shape = shapes.lookup(desc["ground"], f"{where}.ground") if "ground" in desc else None
    if shape is not None:
        # Heights count from the ground, or with "heightsOver": "surface"
        # from the water where a lake lies (flights low over a lake).
        over = desc.get("heightsOver", "ground")
        if over not in ("ground", "surface"):
            raise DescriptionError(where, "\"heightsOver\" is ground or surface")
        base = shape.height if over == "ground" else (lambda x, y: surface(shape, x, y))
        eyes[:, 2] += base(eyes[:, 0], eyes[:, 1])
        targets[:, 2] += base(targets[:, 0], targets[:, 1])
    duration = _float(desc.get("duration"), where, "duration")
    fps = _float(desc.get("fps", 4), where, "fps")
    closed = bool(desc.get("closed", False))
    frames = max(2, int(round(duration * fps)) + 1)
    t_keys = np.linspace(0.0, 1.0, frames)
    return curve(eyes, t_keys, closed), curve(targets, t_keys, closed), shape, duration, fps


def spline(desc, where, camera, projection=None, scattered=None):
    """[(time in ms, 16 values)] of a checked flight."""
    eye_keys, target_keys, shape, duration, fps = keys(desc, where)
    frames = len(eye_keys)
    up = desc.get("up", [0, 0, 1])

    # As played: straight blends between keys, eight points a span.
    between = np.linspace(0.0, 1.0, 9)[:-1]
    played_eye = np.concatenate([eye_keys[:-1, None, :] * (1 - between)[None, :, None]
                                 + eye_keys[1:, None, :] * between[None, :, None]]).reshape(-1, 3)
    played_eye = np.concatenate([played_eye, eye_keys[-1:]])
    played_target = np.concatenate([target_keys[:-1, None, :] * (1 - between)[None, :, None]
                                    + target_keys[1:, None, :] * between[None, :, None]]).reshape(-1, 3)
    played_target = np.concatenate([played_target, target_keys[-1:]])
    seconds = np.linspace(0.0, duration, len(played_eye))

    least = _float(desc.get("clearance", 0), where, "clearance")
    if shape is not None and shape.shadow_height(0.0, 0.0) is not None:
        above = played_eye[:, 2] - surface(shape, played_eye[:, 0], played_eye[:, 1])
        worst = int(np.argmin(above))
        if above[worst] < least:
            raise DescriptionError(where, f"the eye passes {above[worst]:.0f} m over the ground at "
                                          f"{seconds[worst]:.1f} s, closer than the clearance of {least:.0f} m")
        if projection is not None and "fovY" in projection:
            corners = _near_corners(played_eye, played_target, up, projection)
            under = corners[..., 2] - surface(shape, corners[..., 0], corners[..., 1])
            worst = int(np.argmin(under.min(axis=1)))
            if under[worst].min() < 1.0:
                raise DescriptionError(where, f"the near plane cuts into the ground at {seconds[worst]:.1f} s "
                                              f"(a corner {under[worst].min():.0f} m over it)")
    if scattered is not None:
        margin = _float(desc.get("objectClearance", 20), where, "objectClearance")
        hit = scattered.nearest_in_the_way(played_eye, margin)
        if hit is not None:
            raise DescriptionError(where, f"the eye passes through {hit[1]} at {seconds[hit[0]]:.1f} s "
                                          f"(nearer than {margin:.0f} m)")
    check_smoothness(eye_keys, target_keys, 1.0 / fps if frames > 1 else 1.0, desc, where)

    out = []
    for k in range(frames):
        matrix = matrices.look_at_placement(list(eye_keys[k]), list(target_keys[k]), up, where, camera)
        out.append((int(round(k * 1000.0 / fps)), matrix))
    return out
