"""What the landscape tests share: the pack tool on the import path, the
folder of the pack format's generated Python module, the shipped scene's
source, and a small valley
height field (hills, a rim toward the edge, one lake basin) that builds
in a moment."""

import os
import sys

TOOL_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if TOOL_DIR not in sys.path:
    sys.path.insert(0, TOOL_DIR)

PROTO_DIR = os.environ.get("SCENEPACK_PROTO_DIR", "")

# The scene the player ships, for the tests that check what it shows.
PRODUCT_PACK = os.path.join(TOOL_DIR, "..", "..", "player", "packs", "Vellumar.json")


def load_product_pack():
    """The shipped scene's source, its named shapes registered so that its
    objects' grounds and flights can be looked up."""
    import json
    from scenepack import shapes
    with open(PRODUCT_PACK, encoding="utf-8") as f:
        pack = json.load(f)
    shapes.register(pack["shapes"])
    return pack

VALLEY = {"kind": "heightField", "size": [8000, 8000], "resolution": 65,
          "layers": [{"wavelength": 3000, "amplitude": 200, "octaves": 3, "seed": 1}],
          "rim": {"inner": 2500, "outer": 3900, "height": 400},
          "erosion": {"iterations": 5, "talus": 0.4, "rate": 0.5},
          "basins": [{"center": [500, -300], "radius": 900, "depth": 20}]}
