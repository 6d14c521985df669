"""Turns a scene description (parsed JSON) into a ScenePack.Scene message.

The description format is told in tools/scenepack/README.md. Unknown keys are
refused, so that a misspelt key is never silently ignored."""

import json
import math
import sys

from . import alphacut, drape, flights, matrices, paintings, reflection, scatter, shapes, smoke, terrain
from .colors import parse_color
from .encoder import Encoder, raw_field
from .errors import DescriptionError
from .geometry import VertexLayout, make_geometry, pack_indices, pack_vertices, parse_vertex_format
from .textures import images_like, make_image_file

ADDRESS_MODES = {"wrap": 1, "mirror": 2, "clamp": 3, "border": 4}
LIGHT_KINDS = {"point": 0, "spot": 1, "directional": 2}
WHITE, BLACK = (1.0, 1.0, 1.0, 1.0), (0.0, 0.0, 0.0, 1.0)

TOP_KEYS = {"comment", "metadata", "images", "materials", "objects", "environment", "partial",
            "packedFloats", "truncate", "extraFields", "playbackTimes", "shapes", "scatter", "terrain"}
IMAGE_KEYS = {"comment", "name", "like", "format", "pixelFormat", "mipLevels", "quality", "picture", "cubeFaces", "hex",
              "fadeMips", "alphaTest", "keepContrast"}
MATERIAL_KEYS = {"comment", "name", "diffuse", "ambient", "specular", "emissive", "power", "twoSided",
                 "alphaRef", "maps", "metadata", "extraFields"}
MAP_KEYS = {"comment", "type", "textures", "texCoordChannel", "addressU", "addressV", "hardAlpha",
            "mergeAlpha", "addressModes", "width", "height", "metadata"}
NODE_KEYS = {"comment", "name", "type", "parent", "transform", "animation", "animTimeStart", "animTimeEnd",
             "metadata", "children", "mesh", "meshFrames", "projection", "light", "extraFields", "ground"}
MESH_KEYS = {"comment", "material", "vertexFormat", "geometry", "bones", "metadata", "extraFields"}
LIGHT_KEYS = {"kind", "diffuse", "specular", "ambient", "range", "falloff", "attenConst", "attenLinear",
              "attenQuad", "theta", "phi", "excluded"}
PATH_KEYS = {"kind", "frames", "fps", "center", "radius", "height", "startAngle", "endAngle", "from", "to",
             "lookAt", "up", "eyes", "targets", "duration", "ground", "clearance", "closed",
             "objectClearance", "maxAcceleration", "maxTurnAcceleration", "heightsOver"}


def _check_keys(desc, allowed, where):
    if not isinstance(desc, dict):
        raise DescriptionError(where, "must be an object")
    unknown = set(desc) - allowed
    if unknown:
        raise DescriptionError(where, f"unknown keys {sorted(unknown)}; allowed: {sorted(allowed)}")


def _metadata_text(value, where):
    """Metadata is text; an object or list is written as compact JSON text."""
    if isinstance(value, str):
        return value
    if isinstance(value, (dict, list)):
        return json.dumps(value, sort_keys=True, separators=(",", ":"))
    raise DescriptionError(where, "\"metadata\" is a text or a JSON object")


def _int(value, where, key):
    if not isinstance(value, int) or isinstance(value, bool) or not -2**31 <= value < 2**31:
        raise DescriptionError(where, f"\"{key}\" must be a 32-bit whole number")
    return value


def _float(value, where, key):
    if not isinstance(value, (int, float)) or isinstance(value, bool):
        raise DescriptionError(where, f"\"{key}\" must be a number")
    return float(value)


def _set_color(target, value, where):
    if isinstance(value, dict):
        # Channel by channel: only the channels named are written.
        _check_keys(value, {"r", "g", "b", "a"}, where)
        for channel, number in value.items():
            setattr(target, channel, _float(number, where, channel))
        target.SetInParent()
        return
    r, g, b, a = parse_color(value, where)
    target.r, target.g, target.b, target.a = r, g, b, a


class PackBuilder:
    def __init__(self, pb, description, base_dir):
        self.pb = pb
        self.description = description
        self.base_dir = base_dir
        self.partial = False
        self.extras = {}
        self.dependencies = []
        self.image_sizes = {}
        self.object_names = set()
        self.warnings = []
        self.scattered = None
        self.projection = None

    # Fields that a pack must have get a default unless the description asks
    # for a partial pack, where only what it names is written.
    def _value(self, desc, key, default):
        if key in desc:
            return desc[key]
        return None if self.partial else default

    def build(self):
        d = self.description
        _check_keys(d, TOP_KEYS, "description")
        self.partial = bool(d.get("partial", False))
        shapes.register(d.get("shapes", {}))
        terrain.register(d.get("terrain", []))
        images = images_like(d.get("images", []))
        alphacut.register_images(images)
        # Scattered things are placed first, so camera flights can keep clear of them.
        self.scattered = scatter.Scattered(d.get("scatter", []), objects=d.get("objects", []),
                                           materials=d.get("materials", []))
        paintings.set_plants(self.scattered.stands, self.scattered.drawn, self.scattered.crowns)
        paintings.set_placed(self._placed(d.get("objects", [])))
        scene = self.pb.Scene()
        # Terrain tiles come first, each with the place it was made from.
        images = [(image, f"images[{i}]") for i, image in enumerate(images if isinstance(images, list) else [])]
        materials = [(m, f"materials[{i}]") for i, m in enumerate(d.get("materials", []))]
        objects = [(node, f"objects[{i}]") for i, node in enumerate(d.get("objects", []))]
        ground_images, ground_materials, ground_objects = [], [], []
        entries = d.get("terrain", [])
        if not isinstance(entries, list):
            raise DescriptionError("terrain", "\"terrain\" lists terrains")
        for i, entry in enumerate(entries):
            made = terrain.expand(entry, f"terrain[{i}]", d.get("objects", []))
            ground_images += [(image, f"terrain[{i}] ({image['name']})") for image in made[0]]
            ground_materials += [(m, f"terrain[{i}] ({m['name']})") for m in made[1]]
            ground_objects += [(node, f"terrain[{i}] ({node['name']})") for node in made[2]]
        for image, where in ground_images + images:
            self._image(scene.textureImage.add(), image, where)
        material_names = set()
        for i, (material, where) in enumerate(ground_materials + materials):
            self._material(scene.material.add(), material, where, f"material[{i}]")
            material_names.add(material.get("name"))
        self.material_names = material_names
        for node, where in ground_objects + objects:
            self._node(scene, node, node.get("parent") if isinstance(node, dict) else None, where)
        for node in self.scattered.nodes:
            self._node(scene, node, None, f"scatter.{node['name']}")
        if "environment" in d:
            self._environment(scene.environment, d["environment"], "environment")
        if "metadata" in d:
            scene.metadata = _metadata_text(d["metadata"], "metadata")
        self._add_extras("", d.get("extraFields"), "extraFields")
        if not self.partial and not scene.IsInitialized():
            raise DescriptionError("description", "required fields are missing: "
                                   + ", ".join(scene.FindInitializationErrors()))
        return scene

    def encode_message(self, desc, where):
        """Bytes of a lone message described as {"type": name, "value": {...}};
        used for extra fields that carry a message (its fields by schema name)."""
        if not isinstance(desc, dict) or "type" not in desc:
            raise DescriptionError(where, "needs \"type\" (a message of the schema) and \"value\"")
        cls = getattr(self.pb, desc["type"], None)
        if cls is None:
            raise DescriptionError(where, f"no message type {desc['type']!r} in the schema")
        from google.protobuf import json_format
        try:
            message = json_format.ParseDict(desc.get("value", {}), cls())
        except json_format.ParseError as error:
            raise DescriptionError(where, str(error)) from None
        return Encoder().encode(message)

    def _add_extras(self, path, fields, where):
        if fields is None:
            return
        if not isinstance(fields, list):
            raise DescriptionError(where, "\"extraFields\" is a list")
        for i, desc in enumerate(fields):
            self.extras.setdefault(path, []).append(raw_field(desc, f"{where}[{i}]", self.encode_message))

    def _image(self, message, desc, where):
        _check_keys(desc, IMAGE_KEYS, where)
        name = desc.get("name")
        if not isinstance(name, str) or not name:
            raise DescriptionError(where, "an image needs a \"name\" (its file name, e.g. rock.dds)")
        data, size = make_image_file(desc, where, self.base_dir, self.dependencies)
        message.name = name
        message.data = data
        if size:
            self.image_sizes[name] = size

    def _material(self, message, desc, where, path):
        _check_keys(desc, MATERIAL_KEYS, where)
        if "name" in desc:
            message.name = desc["name"]
        for key, default in (("diffuse", WHITE), ("ambient", WHITE), ("specular", BLACK), ("emissive", BLACK)):
            value = self._value(desc, key, default)
            if value is not None:
                _set_color(getattr(message, key), value, f"{where}.{key}")
        power = self._value(desc, "power", 0.0)
        if power is not None:
            message.power = _float(power, where, "power")
        two_sided = self._value(desc, "twoSided", False)
        if two_sided is not None:
            message.twoSided = bool(two_sided)
        if "alphaRef" in desc:
            message.alphaRef = _int(desc["alphaRef"], where, "alphaRef")
        for i, map_desc in enumerate(desc.get("maps", [])):
            self._texture_map(message.textureMap.add(), map_desc, f"{where}.maps[{i}]")
        if "metadata" in desc:
            message.metadata = _metadata_text(desc["metadata"], f"{where}.metadata")
        self._add_extras(path, desc.get("extraFields"), f"{where}.extraFields")

    def _texture_map(self, message, desc, where):
        _check_keys(desc, MAP_KEYS, where)
        if "type" in desc:
            message.typeName = desc["type"]
        channel = self._value(desc, "texCoordChannel", 0)
        if channel is not None:
            message.texCoordChannel = _int(channel, where, "texCoordChannel")
        textures = desc.get("textures", [])
        if not isinstance(textures, list) or not all(isinstance(t, str) for t in textures):
            raise DescriptionError(where, "\"textures\" lists image names")
        message.texture.extend(textures)
        if "addressModes" in desc:
            message.addressModes = _int(desc["addressModes"], where, "addressModes")
        elif any(k in desc for k in ("addressU", "addressV", "hardAlpha", "mergeAlpha")):
            modes = []
            for key in ("addressU", "addressV"):
                mode = desc.get(key, "wrap")
                if mode not in ADDRESS_MODES:
                    raise DescriptionError(where, f"\"{key}\" must be one of {sorted(ADDRESS_MODES)}")
                modes.append(ADDRESS_MODES[mode])
            message.addressModes = (((modes[0] - 1) << 2) | ((modes[1] - 1) << 4)
                                    | (1 if desc.get("hardAlpha") else 0) | (2 if desc.get("mergeAlpha") else 0))
        size = self.image_sizes.get(textures[0]) if textures else None
        for key, index in (("width", 0), ("height", 1)):
            if key in desc:
                setattr(message, key, _int(desc[key], where, key))
            elif size and not self.partial:
                setattr(message, key, size[index])
        if "metadata" in desc:
            message.metadata = _metadata_text(desc["metadata"], f"{where}.metadata")

    def _node(self, scene, desc, parent, where):
        _check_keys(desc, NODE_KEYS, where)
        kind = desc.get("type", "geometry")
        self.projection = desc.get("projection") if isinstance(desc.get("projection"), dict) else None
        self.node_parent = parent
        if kind == "geometry":
            index = len(scene.geomObject)
            message = scene.geomObject.add()
            path = f"geomObject[{index}]"
            self._geometry(message, desc, where, path)
        elif kind == "camera":
            index = len(scene.camera)
            message = scene.camera.add()
            path = f"camera[{index}]"
            self._camera(message, desc, where)
        elif kind == "light":
            index = len(scene.light)
            message = scene.light.add()
            path = f"light[{index}]"
            self._light(message, desc.get("light", {}), where)
        else:
            raise DescriptionError(where, "\"type\" is geometry, camera or light")
        self._properties(message.object, desc, parent, where, kind == "camera")
        self._add_extras(path, desc.get("extraFields"), f"{where}.extraFields")
        for i, child in enumerate(desc.get("children", [])):
            self._node(scene, child, desc.get("name"), f"{where}.children[{i}]")

    def _properties(self, message, desc, parent, where, camera=False):
        name = desc.get("name")
        if name is not None:
            if not isinstance(name, str) or not name:
                raise DescriptionError(where, "\"name\" must be a text")
            if name in self.object_names and not self.partial:
                raise DescriptionError(where, f"object name {name!r} is used twice")
            self.object_names.add(name)
            message.name = name
        elif not self.partial:
            raise DescriptionError(where, "every object needs a \"name\"")
        if parent is not None:
            message.parentName = parent
        keys = self._keys(desc, where, camera)
        for time, matrix in keys:
            frame = message.matrixFrame.add()
            frame.time = time
            frame.matrix.values.extend(matrix)
        if "animTimeStart" in desc:
            message.animTimeStart = _int(desc["animTimeStart"], where, "animTimeStart")
        if "animTimeEnd" in desc:
            message.animTimeEnd = _int(desc["animTimeEnd"], where, "animTimeEnd")
        elif len(keys) > 1:
            message.animTimeStart = message.animTimeStart
            message.animTimeEnd = keys[-1][0]
        if "metadata" in desc:
            message.metadata = _metadata_text(desc["metadata"], f"{where}.metadata")

    def _placed(self, objects):
        """Where the objects placed on the ground stand: name -> (x, y, turn
        about Z in degrees), for the light maps' shade at their feet."""
        placed = {}
        for i, node in enumerate(objects if isinstance(objects, list) else []):
            if isinstance(node, dict) and "ground" in node and "animation" not in node and isinstance(node.get("name"), str):
                matrix = self._keys(node, f"objects[{i}]")[0][1]
                placed[node["name"]] = (float(matrix[12]), float(matrix[13]),
                                        math.degrees(math.atan2(matrix[1], matrix[0])))
        return placed

    def _keys(self, desc, where, camera=False):
        """[(time in ms, 16 values)]: one key for a static placement. Look-at
        placements of cameras point their negative Z axis at the target."""
        animation = desc.get("animation")
        if animation is None:
            if "transform" not in desc and self.partial:
                return []
            matrix = matrices.from_transform(desc.get("transform"), f"{where}.transform", camera)
            if "ground" in desc:
                # Stands on a shape: its height there is added to the
                # placement's; with "shore" the placement is counted from a
                # point of a lake's shore.
                ground = desc["ground"]
                _check_keys(ground, {"shape", "shore", "afloat"}, f"{where}.ground")
                shape = shapes.lookup(ground.get("shape"), f"{where}.ground.shape")
                if "shore" in ground:
                    shore = ground["shore"]
                    _check_keys(shore, {"basin", "angle", "inland"}, f"{where}.ground.shore")
                    if not 0 <= int(shore.get("basin", 0)) < len(getattr(shape, "basins", [])):
                        raise DescriptionError(f"{where}.ground.shore", "\"basin\" must number a basin of the shape")
                    x, y = shape.shore_point(int(shore.get("basin", 0)), _float(shore.get("angle"), where, "angle"),
                                             _float(shore.get("inland", 0), where, "inland"))
                    matrix[12] += float(x)
                    matrix[13] += float(y)
                if "afloat" in ground:
                    # On a lake's water ({"basin", "below"} its rim, as the
                    # water's mesh lies), not on the bed under it.
                    afloat = ground["afloat"]
                    _check_keys(afloat, {"basin", "below"}, f"{where}.ground.afloat")
                    basin = int(afloat.get("basin", 0))
                    if not 0 <= basin < len(getattr(shape, "basins", [])):
                        raise DescriptionError(f"{where}.ground.afloat", "\"basin\" must number a basin of the shape")
                    matrix[14] += float(shape.basins[basin][3] - _float(afloat.get("below", 0), where, "below"))
                else:
                    matrix[14] += float(shape.height(matrix[12], matrix[13]))
            return [(0, matrix)]
        if "transform" in desc:
            raise DescriptionError(where, "an object has \"transform\" or \"animation\", not both")
        _check_keys(animation, {"keys", "path", "plume"}, f"{where}.animation")
        if "plume" in animation:
            return smoke.plume_keys(animation["plume"], f"{where}.animation.plume")
        if "keys" in animation:
            out = []
            for i, key in enumerate(animation["keys"]):
                _check_keys(key, {"time", "transform"}, f"{where}.animation.keys[{i}]")
                time = _int(key.get("time"), f"{where}.animation.keys[{i}]", "time")
                if out and time <= out[-1][0]:
                    raise DescriptionError(f"{where}.animation.keys[{i}]", "key times must increase")
                out.append((time, matrices.from_transform(key.get("transform"), f"{where}.animation.keys[{i}]",
                                                          camera)))
            return out
        return self._path(animation.get("path"), f"{where}.animation.path", camera)

    def _path(self, desc, where, camera=False):
        """Keys at a fixed frame rate along an orbit or a line; the placement
        looks at "lookAt" when given, else it keeps its axes."""

        _check_keys(desc, PATH_KEYS, where)
        if desc.get("kind") == "spline":
            return self._spline(desc, where, camera)
        frames = _int(desc.get("frames"), where, "frames")
        if frames < 2:
            raise DescriptionError(where, "a path needs 2 or more frames")
        fps = _float(desc.get("fps", 30), where, "fps")
        up = desc.get("up", [0, 1, 0])
        out = []
        for k in range(frames):
            t = k / (frames - 1)
            if desc.get("kind") == "orbit":
                center = desc.get("center", [0, 0, 0])
                radius = _float(desc.get("radius"), where, "radius")
                angle = math.radians(_float(desc.get("startAngle", 0), where, "startAngle") * (1 - t)
                                     + _float(desc.get("endAngle", 360), where, "endAngle") * t)
                eye = [center[0] + radius * math.cos(angle), center[1] + _float(desc.get("height", 0), where, "height"),
                       center[2] + radius * math.sin(angle)]
            elif desc.get("kind") == "line":
                a, b = desc.get("from"), desc.get("to")
                if not (isinstance(a, list) and isinstance(b, list) and len(a) == 3 and len(b) == 3):
                    raise DescriptionError(where, "a line path needs \"from\" and \"to\" points")
                eye = [a[i] + (b[i] - a[i]) * t for i in range(3)]
            else:
                raise DescriptionError(where, "\"kind\" is orbit or line")
            if "lookAt" in desc:
                matrix = matrices.look_at_placement(eye, desc["lookAt"], up, where, camera)
            else:
                matrix = matrices.translation(*eye)
            out.append((int(round(k * 1000.0 / fps)), matrix))
        return out

    def _spline(self, desc, where, camera):
        """A smooth flight, checked for ground, water, scattered things and
        jolts (scenepack/flights.py)."""
        return flights.spline(desc, where, camera, self.projection if camera else None, self.scattered)

    def _geometry(self, message, desc, where, path):
        if "mesh" in desc and "meshFrames" in desc:
            raise DescriptionError(where, "an object has \"mesh\" or \"meshFrames\", not both")
        frames = desc.get("meshFrames")
        if frames is None:
            frames = [{"time": 0, "mesh": desc["mesh"]}] if "mesh" in desc else []
        # Where the object stands, for the meshes laid on the ground under it.
        self.placement = None
        if any(part.get("geometry", {}).get("generator") in ("drape", "mirror")
               for frame in frames for part in frame.get("mesh", [])):
            if desc.get("parent") is not None or desc.get("animation") is not None or self.node_parent is not None:
                raise DescriptionError(where, "a drape or a mirror lies under a still object of the top level")
            keys = self._keys(desc, where)
            self.placement = keys[0][1] if keys else matrices.identity()
        for f, frame in enumerate(frames):
            _check_keys(frame, {"time", "mesh"}, f"{where}.meshFrames[{f}]")
            frame_message = message.meshFrame.add()
            frame_message.time = _int(frame.get("time", 0), f"{where}.meshFrames[{f}]", "time")
            for m, part in enumerate(frame.get("mesh", [])):
                self._mesh(frame_message.mesh.add(), part, f"{where}.mesh[{m}]", f"{path}.meshFrame[{f}].mesh[{m}]")

    def _mesh(self, message, desc, where, path):
        _check_keys(desc, MESH_KEYS, where)
        if "material" in desc:
            message.materialName = desc["material"]
            if desc["material"] not in self.material_names:
                self.warnings.append(f"{where}: material {desc['material']!r} is not in this pack")
        code = parse_vertex_format(desc.get("vertexFormat", "XYZ|NORMAL|TEX1"), f"{where}.vertexFormat")
        layout = VertexLayout(code, f"{where}.vertexFormat")
        message.vertexFormat = code
        if "geometry" in desc:
            if isinstance(desc["geometry"], dict) and desc["geometry"].get("generator") == "mirror":
                data, indices = reflection.mirror(desc["geometry"], f"{where}.geometry", self.placement,
                                                  self._mirrored)
            else:
                data, indices = make_geometry(desc["geometry"], f"{where}.geometry", self.base_dir, self.dependencies)
            if desc["geometry"].get("generator") == "drape":
                drape.lay(data, desc["geometry"], self.placement, f"{where}.geometry")
            message.numVertices = len(data["p"])
            message.vertices = pack_vertices(data, layout)
            if len(indices):
                message.numIndices = len(indices)
                message.indices = pack_indices(indices)
        elif not self.partial:
            raise DescriptionError(where, "a mesh needs \"geometry\"")
        for i, bone in enumerate(desc.get("bones", [])):
            _check_keys(bone, {"name", "index"}, f"{where}.bones[{i}]")
            bone_message = message.bone.add()
            bone_message.name = bone.get("name", "")
            bone_message.index = _int(bone.get("index", 0), f"{where}.bones[{i}]", "index")
        if "metadata" in desc:
            message.metadata = _metadata_text(desc["metadata"], f"{where}.metadata")
        self._add_extras(path, desc.get("extraFields"), f"{where}.extraFields")

    def _mirrored(self, name):
        """A still object of the description by name, for its mirror image:
        ([(vertex data, indices)] of its first frame's meshes, placement)."""
        where = f"mirror of {name!r}"
        for node in self.description.get("objects", []):
            if isinstance(node, dict) and node.get("name") == name:
                break
        else:
            raise DescriptionError(where, "no object of that name at the top level")
        if node.get("animation") is not None or node.get("parent") is not None:
            raise DescriptionError(where, "only a still object of the top level is mirrored")
        frames = node.get("meshFrames") or [{"mesh": node.get("mesh", [])}]
        meshes = [make_geometry(part["geometry"], f"{where}.mesh[{m}].geometry", self.base_dir, self.dependencies)
                  for m, part in enumerate(frames[0].get("mesh", [])) if "geometry" in part]
        return meshes, self._keys(node, where)[0][1]

    def _camera(self, message, desc, where):
        projection = desc.get("projection")
        if projection is None:
            if not self.partial:
                raise DescriptionError(where, "a camera needs \"projection\"")
            return
        pwhere = f"{where}.projection"
        if "matrix" in projection:
            _check_keys(projection, {"matrix"}, pwhere)
            values = matrices.matrix16(projection["matrix"], pwhere)
        elif projection.get("orthographic"):
            _check_keys(projection, {"orthographic", "width", "height", "near", "far"}, pwhere)
            values = matrices.ortho_lh(*(_float(projection.get(k), pwhere, k) for k in ("width", "height", "near", "far")))
        else:
            _check_keys(projection, {"fovY", "aspect", "near", "far"}, pwhere)
            values = matrices.perspective_fov_lh(*(_float(projection.get(k), pwhere, k)
                                                   for k in ("fovY", "aspect", "near", "far")))
        message.projectionMatrix.values.extend(values)

    def _light(self, message, desc, where):
        lwhere = f"{where}.light"
        _check_keys(desc, LIGHT_KEYS, lwhere)
        kind = self._value(desc, "kind", "point")
        if kind is not None:
            if kind not in LIGHT_KINDS:
                raise DescriptionError(lwhere, f"\"kind\" must be one of {sorted(LIGHT_KINDS)}")
            message.type = LIGHT_KINDS[kind]
        for key, default in (("diffuse", WHITE), ("specular", WHITE), ("ambient", BLACK)):
            value = self._value(desc, key, default)
            if value is not None:
                _set_color(getattr(message, key), value, f"{lwhere}.{key}")
        for key in ("range", "falloff", "attenConst", "attenLinear", "attenQuad", "theta", "phi"):
            if key in desc:
                setattr(message, key, _float(desc[key], lwhere, key))
        message.excludedObject.extend(desc.get("excluded", []))

    def _environment(self, message, desc, where):
        _check_keys(desc, {"ambient", "ambientExcluded"}, where)
        if "ambient" in desc:
            _set_color(message.ambient, desc["ambient"], f"{where}.ambient")
        message.ambientExcludedObject.extend(desc.get("ambientExcluded", []))
        if not desc:
            message.SetInParent()


def warn(lines):
    for line in lines:
        print(f"scenepack: warning: {line}", file=sys.stderr)
