"""The values a reader must find in a pack, as JSON, for the player's tests.

The pack's bytes are read back with the protobuf library, so the file says
what the bytes hold, also where extra raw fields overrule the description.
Byte blobs are given by size and CRC-32; floats exactly (a float32 value is
exact as a JSON number)."""

import zlib

from google.protobuf.descriptor import FieldDescriptor as F

from .playback import expected_playback


def _value(field, value):
    if field.type == F.TYPE_MESSAGE:
        return message_to_json(value)
    if field.type == F.TYPE_BYTES:
        return {"size": len(value), "crc32": zlib.crc32(value) & 0xFFFFFFFF}
    return value


def message_to_json(message):
    out = {}
    for field, value in message.ListFields():
        if field.label == F.LABEL_REPEATED:
            out[field.name] = [_value(field, v) for v in value]
        else:
            out[field.name] = _value(field, value)
    return out


def expected_values(pb, data, truncated, playback_times=None):
    """{"parses": bool, "itemCount": n, "message": {...}}; a cut-off pack only
    says that it does not parse. With playback times, "playback" holds every
    object's slot grid and its local and world matrices at those times."""
    if truncated:
        return {"parses": False, "itemCount": None, "message": None}
    scene = pb.Scene()
    scene.ParseFromString(data)
    count = (len(scene.textureImage) + len(scene.material) + len(scene.geomObject) + len(scene.camera)
             + len(scene.light))
    out = {"parses": scene.IsInitialized(), "itemCount": count, "message": message_to_json(scene)}
    if playback_times is not None:
        out["playback"] = expected_playback(scene, playback_times)
    return out
