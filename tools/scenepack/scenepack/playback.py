"""The player's key-frame playback, computed here so that a test pack can
say which matrices its objects must show at chosen times.

The player lays an object's key times (ms) on a grid of equal slots, with a
table from slot to key, and samples by blending neighbouring keys element by
element. Its arithmetic is single precision, and so is this model's (numpy
float32 wherever the player keeps floats), so the values agree to a few
units in the last place.

Playback here is what the scenery does with camera paths: every object with
two or more keys plays its own animation range from local time 0, looping
for ever; the local clock reads the chosen time in seconds. World matrices
are local x parent's world, the scene root standing at the identity."""

import math

import numpy as np

F = np.float32
FRAME_STEP_30 = F(33.333332)


def _roundf(x):
    """C's roundf: half away from zero."""
    x = float(x)
    return F(math.copysign(math.floor(abs(x) + 0.5), x))


def _unsigned(value):
    return value & 0xFFFFFFFF


class KeyGrid:
    """The slot grid of one object: key matrices, key times (s), slot
    duration (ms) and slot table."""

    def __init__(self, properties):
        frames = list(properties.matrixFrame)
        # Keys play only while their times increase (the tool writes no others).
        n = len(frames)
        for i in range(1, n):
            if frames[i].time <= frames[i - 1].time:
                n = i
                break
        frames = frames[:n]
        self.anim_end = properties.animTimeEnd
        self.anim_start = properties.animTimeStart
        self.matrices = [_matrix(f.matrix.values) for f in frames]
        self.key_times = [F(0.0)] * n
        self.slots = [0]
        self.slot_duration = F(0.0)
        if n < 2:
            return
        times = [f.time for f in frames]
        gaps = [times[i] - times[i - 1] for i in range(1, n)]
        delta = min(gaps)
        step = FRAME_STEP_30 if abs(delta - 33) <= 1 else F(delta)
        total = 1
        for gap in gaps:
            total = int(F(F(total) + _roundf(F(F(gap) / step))))
        self.slots = [0] * total
        if delta == 33:
            self.slot_duration = FRAME_STEP_30
        elif total > 1:
            self.slot_duration = F(F(_unsigned(self.anim_end)) / F(total - 1))
        s, acc = 1, self.slot_duration
        for i, gap in enumerate(gaps, start=1):
            c = int(_roundf(F(F(gap) / step)))
            for _ in range(c - 1):
                self.slots[s] = i - 1
                acc = F(acc + self.slot_duration)
                s += 1
            self.slots[s] = i
            self.key_times[i] = F(float(F(int(_roundf(acc)))) * 0.001)
            acc = F(acc + self.slot_duration)
            s += 1

    def plays(self):
        return len(self.matrices) >= 2 and _unsigned(self.anim_start) != _unsigned(self.anim_end)

    def sample(self, t):
        """The local matrix at local time t (s), looping over the object's own
        range; None for an object that does not play."""
        if not self.plays():
            return self.matrices[0] if self.matrices else _identity()
        start, end = _unsigned(self.anim_start), _unsigned(self.anim_end)
        range_start = F(float(F(start)) * 0.001)
        if start < end:
            duration = F(float(F(end - start)) * 0.001)
        else:
            duration = F(float(self.key_times[-1]) - float(F(start - end)) * 0.001)
        r = math.fmod(t, float(duration))
        if r < 0:
            r += float(duration)
        pos = F(range_start + F(r))
        last = len(self.matrices) - 1
        if pos >= F(float(F(end)) * 0.001) or not self.slot_duration > 0:
            return self.matrices[last]
        slot = int(F(F(pos / self.slot_duration) * F(1000.0)))
        slot = min(max(slot, 0), len(self.slots) - 1)
        k = self.slots[slot]
        if k >= last:
            return self.matrices[last]
        span = F(self.key_times[k + 1] - self.key_times[k])
        f = F(F(pos - self.key_times[k]) / span) if span > 0 else F(0.0)
        return (self.matrices[k] * F(F(1.0) - f) + self.matrices[k + 1] * f).astype(F)


def _identity():
    return np.identity(4, dtype=F)


def _matrix(values):
    m = _identity().reshape(16)
    for i, v in enumerate(list(values)[:16]):
        m[i] = F(v)
    return m.reshape(4, 4)


def _objects(scene):
    for kind in ("geomObject", "light", "camera"):
        for message in getattr(scene, kind):
            yield message.object


def expected_playback(scene, times):
    """{"times": [...], "objects": {name: {"slotDuration", "slots",
    "keyTimes", "local": [[16]...], "world": [[16]...]}}}."""
    props = {}
    for p in _objects(scene):
        props.setdefault(p.name, p)
    grids = {name: KeyGrid(p) for name, p in props.items()}

    def parent_of(name):
        parent = props[name].parentName
        return parent if parent in props and parent != name else None

    out = {}
    for name, grid in grids.items():
        out[name] = {"slotDuration": float(grid.slot_duration), "slots": list(grid.slots),
                     "keyTimes": [float(t) for t in grid.key_times], "local": [], "world": []}
    for t in times:
        world = {}

        def world_of(name, depth=0):
            if name not in world:
                local = grids[name].sample(t)
                parent = parent_of(name)
                if parent is None or depth > len(grids):
                    world[name] = local
                else:
                    world[name] = (local @ world_of(parent, depth + 1)).astype(F)
            return world[name]

        for name, grid in grids.items():
            out[name]["local"].append([float(v) for v in grid.sample(t).reshape(16)])
            out[name]["world"].append([float(v) for v in world_of(name).reshape(16)])
    return {"times": list(times), "objects": out}
