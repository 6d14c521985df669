"""What the landscape tests share: the pack tool on the import path, the
folder of the pack format's generated Python module, and a small valley
height field (hills, a rim toward the edge, one lake basin) that builds
in a moment."""

import os
import sys

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if TOOL_DIR not in sys.path:
    sys.path.insert(0, TOOL_DIR)

PROTO_DIR = os.environ.get("SCENEPACK_PROTO_DIR", "")

VALLEY = {"kind": "heightField", "size": [8000, 8000], "resolution": 65,
          "layers": [{"wavelength": 3000, "amplitude": 200, "octaves": 3, "seed": 1}],
          "rim": {"inner": 2500, "outer": 3900, "height": 400},
          "erosion": {"iterations": 5, "talus": 0.4, "rate": 0.5},
          "basins": [{"center": [500, -300], "radius": 900, "depth": 20}]}
