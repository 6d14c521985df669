"""The key frames of one puff of a chimney's smoke, for a billboard that
rides the plume from the chimney's mouth until it has thinned away:

    "animation": {"plume": {"from": [x, y, z], "period": ms, "phase": share,
                            "rise": metres, "drift": [dx, dy], "size": [mouth, widest],
                            "spread": metres, "flatten": share, "until": share,
                            "seed": s, "keys": n}}

in the frame of the object the puff hangs from. A puff leaves "from" small
("size"[0]), slows as it rises (at the plume's end it has risen "rise"
metres), is carried ever further with the wind (by "drift" [dx, dy] at the
end, so the column stands upright over the chimney and leans over higher
up), swells toward "size"[1], strays from the plume's middle by up to
"spread" metres in a direction of its own ("seed"), flattens as it spreads
("flatten": the share of its height it has lost at the end) and in the last
fifth of its life dwindles to nothing, so the plume frays out instead of
ending in a cut. A puff with "until" rides only that share of the plume
(with its "period" shortened as much, at the others' pace): puffs of a thicker smoke near the chimney, whose
material makes them denser than the ones that ride it all, so the plume
thins as it rises. One life lasts "period" ms and then the puff starts
again at the mouth; "phase" is how far into its life it is at time 0, so
puffs with phases spread over 0..1 follow one another up. "keys" keys
sample a life (the jump back to the mouth gets two of its own, 1 ms apart).
"""

import numpy as np

from . import matrices
from .errors import DescriptionError

PLUME_KEYS = {"from", "period", "phase", "rise", "drift", "size", "spread", "flatten", "until", "seed", "keys"}

# Where a puff starts to dwindle, as a share of its life.
DWINDLE_FROM = 0.8
# The least scale a puff keeps (of its widest): a placement of no size at
# all has no inverse, which the billboard's turn needs.
LEAST_SCALE = 0.02


def _number(desc, key, where, default=None, low=None, high=None):
    value = desc.get(key, default)
    if value is None or not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    if (low is not None and value < low) or (high is not None and value > high):
        raise DescriptionError(where, f"\"{key}\" must be from {low} to {high}")
    return float(value)


def _numbers(desc, key, where, count):
    value = desc.get(key)
    if not (isinstance(value, list) and len(value) == count
            and all(isinstance(v, (int, float)) and not isinstance(v, bool) for v in value)):
        raise DescriptionError(where, f"\"{key}\" must be {count} numbers")
    return [float(v) for v in value]


def _smoothstep(x):
    x = min(max(x, 0.0), 1.0)
    return x * x * (3.0 - 2.0 * x)


class Plume:
    def __init__(self, desc, where):
        if not isinstance(desc, dict):
            raise DescriptionError(where, "a plume is an object")
        unknown = set(desc) - PLUME_KEYS
        if unknown:
            raise DescriptionError(where, f"unknown plume keys {sorted(unknown)}")
        self.mouth = _numbers(desc, "from", where, 3)
        period = desc.get("period")
        if not isinstance(period, int) or isinstance(period, bool) or period < 100:
            raise DescriptionError(where, "\"period\" must be whole milliseconds, 100 or more")
        self.period = period
        self.phase = _number(desc, "phase", where, 0.0, 0.0, 1.0) % 1.0
        self.rise = _number(desc, "rise", where)
        self.drift = _numbers(desc, "drift", where, 2)
        self.size = _numbers(desc, "size", where, 2)
        if not (self.size[0] > 0.0 and self.size[1] > 0.0):
            raise DescriptionError(where, "\"size\" must be two scales over 0")
        self.spread = _number(desc, "spread", where, 0.0, 0.0)
        self.flatten = _number(desc, "flatten", where, 0.0, 0.0, 0.9)
        self.until = _number(desc, "until", where, 1.0, 0.1, 1.0)
        keys = desc.get("keys", 24)
        if not isinstance(keys, int) or isinstance(keys, bool) or not 4 <= keys <= 1000:
            raise DescriptionError(where, "\"keys\" must be a whole number from 4 to 1000")
        self.keys = keys
        # The puff's own way out of the plume's middle: mostly sideways,
        # less up and down (the rise already spreads the puffs along it).
        rng = np.random.default_rng(int(desc.get("seed", 0)))
        way = rng.normal(size=3) * np.array([1.0, 1.0, 0.5])
        self.way = way / max(float(np.linalg.norm(way)), 1e-9) * rng.uniform(0.5, 1.0)

    def placement(self, life):
        """The puff's position [x, y, z] and scale [across, up] at the share
        life of its life."""
        s = life * self.until
        bend = s ** 1.4
        stray = self.spread * s ** 1.3
        position = [self.mouth[0] + self.drift[0] * bend + stray * self.way[0],
                    self.mouth[1] + self.drift[1] * bend + stray * self.way[1],
                    self.mouth[2] + self.rise * (1.0 - (1.0 - s) ** 1.4) + stray * self.way[2]]
        swell = self.size[0] + (self.size[1] - self.size[0]) * s ** 0.6
        dwindle = 1.0 - _smoothstep((life - DWINDLE_FROM) / (1.0 - DWINDLE_FROM))
        across = max(swell * dwindle, LEAST_SCALE * self.size[1])
        return position, [across, across * (1.0 - self.flatten * s * s)]

    def key_frames(self):
        """[(time in ms, 16 values)] over one period, looping: the last key
        is the first again."""
        times = {int(round(k * self.period / self.keys)) for k in range(self.keys + 1)}
        restart = int(round((1.0 - self.phase) * self.period))
        if 0 < restart <= self.period:
            times.update({restart - 1, restart})
        out = []
        for t in sorted(times):
            if t == restart - 1:
                s = 1.0
            else:
                s = self.phase + t / self.period
                s = s - 1.0 if t >= restart else s
            position, (across, up) = self.placement(min(max(s, 0.0), 1.0))
            out.append((t, matrices.multiply(matrices.scaling(across, across, up), matrices.translation(*position))))
        return out


def plume_keys(desc, where):
    return Plume(desc, where).key_frames()
