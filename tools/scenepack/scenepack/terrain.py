"""Ground cut into tiles with level of detail ("terrain" at the top of a
description). One entry turns into the images, materials and objects it
stands for, which the builder then writes like any others:

    {"name": "Ground", "shape": "Valley", "region": [x0, y0, x1, y1],
     "tiles": [columns, rows], "uvTile": metres,
     "levels": [{"near": metres, "cells": n}, ..., {"cells": n}],
     "lightMaps": {"blocks": [columns, rows], "pixelFormat": "DXT1",
                   "picture": {"generator": "lightMap", "size": [w, h], ...}},
     "material": {"ambient": ..., "maps": [...]}}

- The region of the height field (all of it by default) is cut into
  "tiles"; tile (column c, row r) is the object <name><rr><cc>, rows
  counted from -Y, columns from -X.
- Level of detail: a tile takes the first level whose "near" it lies
  within, counted from the nearest point of any camera flight of the
  description to the tile (the eye's way over the ground); the last level,
  without "near", takes the rest. A flight is its eye points and the
  straight lines between them (its curve stays close to them), or a
  camera's fixed "eye". The levels' cells must divide one another (32, 16,
  8): where a finer tile meets a coarser one, the finer tile's edge is laid
  on the coarser one's ("stitch" of the shape geometry), so no crack opens.
- Light maps: one "lightMap" picture is baked for each of "blocks" blocks
  of tiles (image <name>Light<rr><cc>.dds, material <name>Lit<rr><cc>); the
  block's tiles map their light-map coordinates into it. The material is
  the given one with that light map added as the "Light" map on the
  second texture-coordinate set.
- Finer light near the flights: "lightMaps" "tiles": [{"level": i, "size":
  [w, h]}, ...] gives every tile of level i (0 the finest) a light map of
  its own of that size (image <name>TileLight<rr><cc>.dds, material
  <name>TileLit<rr><cc>), where the camera comes close enough to see the
  blocks' texels; blocks no tile uses any more are left out. The light is
  baked from the same field and noises, so the two kinds meet.
- Shores: "shore": {"basin": i, "cells": n, "within": metres} cuts every
  tile within "within" of the basin's water's edge into at least "cells"
  cells a side, whatever its level (its light map stays its level's);
  with "near": metres only the water's edge within "near" of a flight
  counts (from afar the edge reads the same at the tile's own level); with
  "band": metres only the tile's blocks of "block" x "block" cells (2 by
  default) within "band" of that edge keep the shore's cells, the others
  are drawn as one cell each (meshes laid on the shore's lattice stay
  within the band)."""

import math

import numpy as np

from . import shapes
from .errors import DescriptionError

# The description's terrain entries by name, so that a picture of what stands
# round the lake can bake the ground's own light where its mirror shows it.
_entries = {}


def register(entries):
    """Replaces the terrain entries a picture can name with a description's."""
    _entries.clear()
    for entry in entries if isinstance(entries, list) else []:
        if isinstance(entry, dict) and isinstance(entry.get("name"), str):
            _entries[entry["name"]] = entry


def light_picture(name, where):
    """The "lightMap" picture a named terrain entry bakes its light with, on
    its own height field (the region left to the caller)."""
    entry = _entries.get(name)
    light = entry.get("lightMaps") if isinstance(entry, dict) else None
    picture = light.get("picture") if isinstance(light, dict) else None
    if not isinstance(picture, dict) or picture.get("generator") != "lightMap":
        raise DescriptionError(where, f"names a terrain entry with a baked light map; not {name!r}")
    return dict(picture, shape=entry.get("shape"))

KEYS = {"comment", "name", "shape", "region", "tiles", "uvTile", "levels", "shore", "lightMaps", "material",
        "vertexFormat", "farGroups"}


def _whole(value, where, key, low=1, high=256):
    if not isinstance(value, int) or isinstance(value, bool) or not low <= value <= high:
        raise DescriptionError(where, f"\"{key}\" must be a whole number from {low} to {high}")
    return value


def _pair(desc, key, where):
    value = desc.get(key)
    if not isinstance(value, list) or len(value) != 2:
        raise DescriptionError(where, f"\"{key}\" must be [columns, rows]")
    return [_whole(v, where, key) for v in value]


def flight_points(objects, step=100.0):
    """(x, y) points along the eyes of every camera of a description's
    objects (children included), "step" metres apart."""
    points = []

    def visit(node):
        if not isinstance(node, dict):
            return
        if node.get("type") == "camera":
            path = (node.get("animation") or {}).get("path") or {}
            eyes = path.get("eyes")
            if isinstance(eyes, list) and len(eyes) >= 1:
                corners = [np.array(e[:2], dtype=np.float64) for e in eyes]
                if path.get("closed"):
                    corners.append(corners[0])
                points.append(corners[0])
                for a, b in zip(corners, corners[1:]):
                    count = max(1, int(math.ceil(np.linalg.norm(b - a) / step)))
                    for k in range(1, count + 1):
                        points.append(a + (b - a) * (k / count))
            eye = (node.get("transform") or {}).get("eye")
            if isinstance(eye, list) and len(eye) >= 2:
                points.append(np.array(eye[:2], dtype=np.float64))
        for child in node.get("children", []) or []:
            visit(child)

    for node in objects:
        visit(node)
    return np.array(points).reshape(-1, 2)


def _distance_to_rect(points, rect):
    """Least distance from any of the points to a rectangle (0 inside)."""
    if len(points) == 0:
        return math.inf
    x0, y0, x1, y1 = rect
    dx = np.maximum(np.maximum(x0 - points[:, 0], points[:, 0] - x1), 0.0)
    dy = np.maximum(np.maximum(y0 - points[:, 1], points[:, 1] - y1), 0.0)
    return float(np.hypot(dx, dy).min())


def plan(desc, where, objects):
    """The tiles of one terrain entry: a dict with "columns", "rows", "cells"
    (rows x columns of each tile's cells a side), "rects" and the light-map
    blocks; checked, nothing built yet."""
    if not isinstance(desc, dict):
        raise DescriptionError(where, "a terrain is an object")
    unknown = set(desc) - KEYS
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(KEYS)}")
    name = desc.get("name")
    if not isinstance(name, str) or not name:
        raise DescriptionError(where, "a terrain needs a \"name\" (its tiles' names begin with it)")
    shape = shapes.lookup(desc.get("shape"), f"{where}.shape")
    if not isinstance(shape, shapes.HeightField):
        raise DescriptionError(f"{where}.shape", "a terrain is cut from a height field")
    x0, y0, x1, y1 = shape.region(desc, where)
    columns, rows = _pair(desc, "tiles", where)
    levels = desc.get("levels")
    if not isinstance(levels, list) or not levels:
        raise DescriptionError(where, "\"levels\" lists one or more {\"near\", \"cells\"}, the last without \"near\"")
    nears, cells = [], []
    for i, level in enumerate(levels):
        lw = f"{where}.levels[{i}]"
        if not isinstance(level, dict) or not set(level) <= {"near", "cells"}:
            raise DescriptionError(lw, "a level is {\"near\": metres, \"cells\": n}")
        cells.append(_whole(level.get("cells"), lw, "cells"))
        if i + 1 < len(levels):
            near = level.get("near")
            if not isinstance(near, (int, float)) or isinstance(near, bool) or (nears and near <= nears[-1]):
                raise DescriptionError(lw, "every level but the last has a \"near\" farther than the one before")
            nears.append(float(near))
        elif "near" in level:
            raise DescriptionError(lw, "the last level takes every tile farther out: no \"near\"")
    shore_cells = None
    if "shore" in desc:
        shore = desc["shore"]
        sw = f"{where}.shore"
        if not isinstance(shore, dict) or not set(shore) <= {"basin", "cells", "within", "near", "band",
                                                                 "block"}:
            raise DescriptionError(sw, "\"shore\" is {\"basin\": i, \"cells\": n, \"within\": metres, "
                                       "\"near\": metres, \"band\": metres, \"block\": n}")
        basin = shore.get("basin", 0)
        if not isinstance(basin, int) or not 0 <= basin < len(shape.basins):
            raise DescriptionError(sw, "\"basin\" must number a basin of the height field")
        shore_cells = _whole(shore.get("cells"), sw, "cells")
        within = shore.get("within", 0)
        if not isinstance(within, (int, float)) or isinstance(within, bool) or within < 0:
            raise DescriptionError(sw, "\"within\" is metres, 0 or more")
        shore_points = shape.outline(basin)[0]
        for key in ("near", "band"):
            value = shore.get(key, 0)
            if not isinstance(value, (int, float)) or isinstance(value, bool) or value < 0:
                raise DescriptionError(sw, f"\"{key}\" is metres, 0 or more")
        band = shore.get("band")
        block = shore.get("block", 2)
        if (not isinstance(block, int) or isinstance(block, bool) or block < 2 or block % 2
                or (band is not None and shore_cells % block)):
            raise DescriptionError(sw, "a \"band\" keeps blocks of an even number of cells (\"block\", 2 by "
                                       "default) that divides \"cells\"")
        cells.append(shore_cells)
    for a in cells:
        for b in cells:
            if max(a, b) % min(a, b):
                raise DescriptionError(f"{where}.levels", "the levels' cells must divide one another (32, 16, 8)")
    flights = flight_points(objects)
    if shore_cells and "near" in desc["shore"] and len(flights):
        seen = np.hypot(shore_points[:, None, 0] - flights[None, :, 0],
                        shore_points[:, None, 1] - flights[None, :, 1]).min(axis=1)
        shore_points = shore_points[seen <= desc["shore"]["near"]]
    tile_w, tile_d = (x1 - x0) / columns, (y1 - y0) / rows
    rects = [[[x0 + c * tile_w, y0 + r * tile_d, x0 + (c + 1) * tile_w, y0 + (r + 1) * tile_d]
              for c in range(columns)] for r in range(rows)]
    grid = np.zeros((rows, columns), dtype=np.int64)
    level_grid = np.zeros((rows, columns), dtype=np.int64)
    for r in range(rows):
        for c in range(columns):
            distance = _distance_to_rect(flights, rects[r][c])
            level = next((i for i, near in enumerate(nears) if distance <= near), len(levels) - 1)
            grid[r, c] = cells[level]
            level_grid[r, c] = level
            # The water's edge is finer than the grid: tiles it runs through
            # are cut as finely, so the shore is no polygon of long sides.
            if shore_cells and _distance_to_rect(shore_points, rects[r][c]) <= within:
                grid[r, c] = max(grid[r, c], shore_cells)
    light = desc.get("lightMaps")
    if not isinstance(light, dict) or not set(light) <= {"blocks", "pixelFormat", "mipLevels", "picture", "tiles"}:
        raise DescriptionError(f"{where}.lightMaps", "\"lightMaps\" is {\"blocks\", \"pixelFormat\", \"picture\", "
                                                     "\"tiles\"}")
    blocks = _pair(light, "blocks", f"{where}.lightMaps")
    if columns % blocks[0] or rows % blocks[1]:
        raise DescriptionError(f"{where}.lightMaps", "the blocks must each hold a whole number of tiles")
    groups = _pair(desc, "farGroups", where) if "farGroups" in desc else [1, 1]
    if (columns // blocks[0]) % groups[0] or (rows // blocks[1]) % groups[1]:
        raise DescriptionError(where, "\"farGroups\" must divide the light-map blocks' tiles")
    own = {}
    for i, entry in enumerate(light.get("tiles", [])):
        tw = f"{where}.lightMaps.tiles[{i}]"
        if not isinstance(entry, dict) or set(entry) != {"level", "size"}:
            raise DescriptionError(tw, "a tile light map is {\"level\": i, \"size\": [w, h]}")
        own[_whole(entry["level"], tw, "level", 0, len(levels) - 1)] = [
            _whole(v, tw, "size", 1, 4096) for v in (entry["size"] if isinstance(entry["size"], list)
                                                      and len(entry["size"]) == 2 else [0, 0])]
    fine = {}
    if shore_cells and band is not None:
        # Blocks counted over the whole region, so neighbouring shore tiles
        # agree about the blocks along their common edge.
        # A tile whose own level is as fine keeps all its cells, and so do
        # its blocks in the ring round a neighbour.
        per = shore_cells // block
        bw, bd = tile_w / per, tile_d / per
        whole = np.array(cells[:len(levels)])[level_grid] >= shore_cells

        def kept(r, c, i, j):
            rr, cc = r + (i // per if i >= 0 else -1), c + (j // per if j >= 0 else -1)
            if 0 <= rr < rows and 0 <= cc < columns and whole[rr, cc]:
                return True
            return _distance_to_rect(shore_points, [x0 + (c * per + j) * bw, y0 + (r * per + i) * bd,
                                                    x0 + (c * per + j + 1) * bw, y0 + (r * per + i + 1) * bd]) <= band

        for r in range(rows):
            for c in range(columns):
                if grid[r, c] == shore_cells and not whole[r, c]:
                    fine[(r, c)] = [[kept(r, c, i, j) for j in range(-1, per + 1)] for i in range(-1, per + 1)]
    return {"name": name, "columns": columns, "rows": rows, "cells": grid, "levels": level_grid, "own": own,
            "fine": fine,
            "rects": rects, "blocks": blocks, "groups": groups,
            "block_size": [(x1 - x0) / blocks[0], (y1 - y0) / blocks[1]], "origin": [x0, y0]}


def expand(desc, where, objects):
    """(images, materials, objects) descriptions of one terrain entry."""
    tiles = plan(desc, where, objects)
    name, light = tiles["name"], desc["lightMaps"]
    picture = light.get("picture")
    if not isinstance(picture, dict) or picture.get("generator") != "lightMap" or "region" in picture:
        raise DescriptionError(f"{where}.lightMaps.picture", "a \"lightMap\" picture without \"region\" "
                                                             "(each block's is its own)")
    material = desc.get("material", {})
    if not isinstance(material, dict) or "name" in material:
        raise DescriptionError(f"{where}.material", "a material without \"name\" (each block's is its own)")
    images, materials, nodes = [], [], []
    (bw, bd), (ox, oy) = tiles["block_size"], tiles["origin"]
    grid, rows, columns = tiles["cells"], tiles["rows"], tiles["columns"]
    per_block = (columns // tiles["blocks"][0], rows // tiles["blocks"][1])

    def light_map(image_name, material_name, rect, size=None):
        baked = dict(picture, shape=desc["shape"], region=rect)
        if size:
            baked["size"] = size
        image = {"name": image_name, "format": "dds", "pixelFormat": light.get("pixelFormat", "DXT1"),
                 "picture": baked}
        if "mipLevels" in light:
            image["mipLevels"] = light["mipLevels"]
        images.append(image)
        materials.append(dict(material, name=material_name, maps=list(material.get("maps", [])) + [
            {"type": "Light", "textures": [image_name], "texCoordChannel": 1,
             "addressU": "clamp", "addressV": "clamp"}]))

    block_rects = {}
    for br in range(tiles["blocks"][1]):
        for bc in range(tiles["blocks"][0]):
            key = f"{br:02d}{bc:02d}"
            rect = [ox + bc * bw, oy + br * bd, ox + (bc + 1) * bw, oy + (br + 1) * bd]
            block_rects[(br, bc)] = (key, rect)
            used = any(int(tiles["levels"][r, c]) not in tiles["own"]
                       for r in range(br * per_block[1], (br + 1) * per_block[1])
                       for c in range(bc * per_block[0], (bc + 1) * per_block[0]))
            if used:
                light_map(f"{name}Light{key}.dds", f"{name}Lit{key}", rect)
    far_level = len(desc["levels"]) - 1
    far_cells = int(desc["levels"][-1]["cells"])
    gc, gr = tiles["groups"]
    joined = {}
    for r in range(rows):
        for c in range(columns):
            cells = int(grid[r, c])
            if (gc * gr > 1 and int(tiles["levels"][r, c]) == far_level and far_level not in tiles["own"]
                    and cells == far_cells and (r, c) not in tiles["fine"]):
                # A coarsest tile is stitched to no neighbour (they stitch to
                # it), so it is the same geometry on its own or in a group.
                key, block_rect = block_rects[(r // per_block[1], c // per_block[0])]
                group = (r - r % gr, c - c % gc)
                if group not in joined:
                    joined[group] = {"name": f"{name}Far{r:02d}{c:02d}", "material": f"{name}Lit{key}",
                                     "parts": [], "first": f"{name}{r:02d}{c:02d}"}
                    nodes.append(joined[group])
                joined[group]["parts"].append({
                    "generator": "shape", "shape": desc["shape"], "region": tiles["rects"][r][c],
                    "cells": [cells, cells], "uvTile": desc.get("uvTile", 100), "lightRegion": block_rect})
                continue
            stitch = {}
            for edge, (nr, nc) in (("west", (r, c - 1)), ("east", (r, c + 1)),
                                   ("south", (r - 1, c)), ("north", (r + 1, c))):
                if 0 <= nr < rows and 0 <= nc < columns and grid[nr, nc] < cells:
                    stitch[edge] = int(grid[nr, nc])
            key, block_rect = block_rects[(r // per_block[1], c // per_block[0])]
            material_name = f"{name}Lit{key}"
            size = tiles["own"].get(int(tiles["levels"][r, c]))
            if size:
                block_rect = tiles["rects"][r][c]
                material_name = f"{name}TileLit{r:02d}{c:02d}"
                light_map(f"{name}TileLight{r:02d}{c:02d}.dds", material_name, block_rect, size)
            geometry = {"generator": "shape", "shape": desc["shape"], "region": tiles["rects"][r][c],
                        "cells": [cells, cells], "uvTile": desc.get("uvTile", 100), "lightRegion": block_rect}
            if stitch:
                geometry["stitch"] = stitch
            if (r, c) in tiles["fine"]:
                geometry["fine"] = tiles["fine"][(r, c)]
                geometry["block"] = desc["shore"].get("block", 2)
            nodes.append({"name": f"{name}{r:02d}{c:02d}",
                          "mesh": [{"material": material_name,
                                    "vertexFormat": desc.get("vertexFormat", "XYZ|NORMAL|TEX2"),
                                    "geometry": geometry}]})
    for group in joined.values():
        # A group of one stays a tile of its own name.
        parts, first = group.pop("parts"), group.pop("first")
        if len(parts) == 1:
            group["name"] = first
        geometry = parts[0] if len(parts) == 1 else {"generator": "join", "parts": parts}
        group["mesh"] = [{"material": group.pop("material"), "vertexFormat": desc.get("vertexFormat", "XYZ|NORMAL|TEX2"),
                          "geometry": geometry}]
    return images, materials, nodes
