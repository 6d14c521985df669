"""4x4 matrices as 16 floats, row by row, in Direct3D's row-vector convention:
a point p is placed as p x M, the translation sits in the fourth row, and
local x parent gives the world placement."""

import math

from .errors import DescriptionError


def identity():
    return [1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0]


def multiply(a, b):
    return [sum(a[r * 4 + k] * b[k * 4 + c] for k in range(4)) for r in range(4) for c in range(4)]


def translation(x, y, z):
    m = identity()
    m[12:15] = [float(x), float(y), float(z)]
    return m


def scaling(x, y, z):
    m = identity()
    m[0], m[5], m[10] = float(x), float(y), float(z)
    return m


def rotation(axis, degrees):
    """Left-handed rotation about one axis, as Direct3D builds it."""
    c, s = math.cos(math.radians(degrees)), math.sin(math.radians(degrees))
    m = identity()
    if axis == 0:
        m[5], m[6], m[9], m[10] = c, s, -s, c
    elif axis == 1:
        m[0], m[2], m[8], m[10] = c, -s, s, c
    else:
        m[0], m[1], m[4], m[5] = c, s, -s, c
    return m


def _sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def _cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def _normalize(v, where):
    length = math.sqrt(sum(c * c for c in v))
    if length < 1e-12:
        raise DescriptionError(where, "look-at placement has no direction (eye equals target, or up is along the view)")
    return [c / length for c in v]


def look_at_placement(eye, at, up, where, camera=False):
    """The placement of a viewer at eye looking along its local +Z toward at
    (the inverse of a left-handed view matrix). A camera looks down the
    negative Z axis of its placement, so its Z row points away from at: the
    player's view matrix is then exactly D3DXMatrixLookAtLH (eye, at, up)."""
    z = _normalize(_sub(at, eye), where)
    x = _normalize(_cross(up, z), where)
    y = _cross(z, x)
    if camera:
        z = [-c for c in z]
    return x + [0.0] + y + [0.0] + z + [0.0] + [float(c) for c in eye] + [1.0]


def perspective_fov_lh(fov_y_degrees, aspect, near, far):
    y_scale = 1.0 / math.tan(math.radians(fov_y_degrees) / 2.0)
    x_scale = y_scale / aspect
    m = [0.0] * 16
    m[0], m[5] = x_scale, y_scale
    m[10] = far / (far - near)
    m[11] = 1.0
    m[14] = -near * far / (far - near)
    return m


def ortho_lh(width, height, near, far):
    m = identity()
    m[0], m[5] = 2.0 / width, 2.0 / height
    m[10] = 1.0 / (far - near)
    m[14] = near / (near - far)
    return m


def _vector3(value, where, name):
    if (not isinstance(value, (list, tuple)) or len(value) != 3
            or not all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in value)):
        raise DescriptionError(where, f"{name} must be three numbers")
    return [float(c) for c in value]


def matrix16(value, where):
    if (not isinstance(value, (list, tuple))
            or not all(isinstance(c, (int, float)) and not isinstance(c, bool) for c in value)):
        raise DescriptionError(where, "a matrix is a list of numbers (16, row by row)")
    return [float(c) for c in value]


TRANSFORM_KEYS = {"matrix", "position", "rotation", "scale", "eye", "at", "up"}


def from_transform(desc, where, camera=False):
    """A placement from one of:
    {"matrix": [16 numbers]}
    {"position": [x, y, z], "rotation": [x, y, z] degrees, "scale": s or [x, y, z]}
        (scale, then rotation about X, Y and Z in that order, then position)
    {"eye": [x, y, z], "at": [x, y, z], "up": [x, y, z] (default [0, 1, 0])}"""
    if desc is None:
        return identity()
    if not isinstance(desc, dict):
        raise DescriptionError(where, "a transform is an object")
    unknown = set(desc) - TRANSFORM_KEYS
    if unknown:
        raise DescriptionError(where, f"unknown transform keys {sorted(unknown)}")
    if "matrix" in desc:
        if len(desc) != 1:
            raise DescriptionError(where, "\"matrix\" stands alone in a transform")
        return matrix16(desc["matrix"], where)
    if "eye" in desc or "at" in desc:
        if set(desc) - {"eye", "at", "up"} or "eye" not in desc or "at" not in desc:
            raise DescriptionError(where, "a look-at transform has \"eye\", \"at\" and optionally \"up\"")
        return look_at_placement(_vector3(desc["eye"], where, "eye"), _vector3(desc["at"], where, "at"),
                                 _vector3(desc.get("up", [0, 1, 0]), where, "up"), where, camera)
    m = identity()
    if "scale" in desc:
        s = desc["scale"]
        if isinstance(s, (int, float)) and not isinstance(s, bool):
            m = scaling(s, s, s)
        else:
            m = scaling(*_vector3(s, where, "scale"))
    if "rotation" in desc:
        angles = _vector3(desc["rotation"], where, "rotation")
        for axis, angle in enumerate(angles):
            if angle:
                m = multiply(m, rotation(axis, angle))
    if "position" in desc:
        m = multiply(m, translation(*_vector3(desc["position"], where, "position")))
    return m
