#!/usr/bin/env python3
"""Valid inputs of the robustness campaign that no other tool of ours makes:
DXT-compressed DDS pictures with full mip chains (the only kind whose levels
the texture maps trim), one DXT1 and one DXT5, with deterministic blocks; and
the head of the star catalogue (its first records, which read like the whole
file at a fraction of the time a case takes)."""
import random
import struct
import sys
from pathlib import Path


def dds(width, height, fourcc, block_bytes, seed):
    levels, w, h, data = 0, width, height, b""
    rnd = random.Random(seed)
    while True:
        blocks = max(1, (w + 3) // 4) * max(1, (h + 3) // 4)
        data += bytes(rnd.getrandbits(8) for _ in range(blocks * block_bytes))
        levels += 1
        if w == 1 and h == 1:
            break
        w, h = max(1, w // 2), max(1, h // 2)
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | 0x20000 | 0x80000  # caps, height, width, format, mip count, linear size
    linear = max(1, (width + 3) // 4) * max(1, (height + 3) // 4) * block_bytes
    header = struct.pack("<4sIIIIIII", b"DDS ", 124, flags, height, width, linear, 0, levels)
    header += b"\0" * 44
    header += struct.pack("<II4sIIIII", 32, 0x4, fourcc, 0, 0, 0, 0, 0)
    header += struct.pack("<IIIII", 0x1000 | 0x8 | 0x400000, 0, 0, 0, 0)  # texture, complex, mip map
    assert len(header) == 128
    return header + data


def main():
    inputs, stars = Path(sys.argv[1]), Path(sys.argv[2])
    out = inputs / "DdsHeader"
    out.mkdir(parents=True, exist_ok=True)
    (out / "Dxt1.dds").write_bytes(dds(64, 64, b"DXT1", 8, 1))
    (out / "Dxt5.dds").write_bytes(dds(32, 16, b"DXT5", 16, 2))
    out = inputs / "StarCatalogue"
    out.mkdir(parents=True, exist_ok=True)
    (out / "STARS.BIN").write_bytes(stars.read_bytes()[: 500 * 92])


if __name__ == "__main__":
    main()
