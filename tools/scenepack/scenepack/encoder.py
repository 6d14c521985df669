"""Writes messages in the protobuf binary wire format, field by field in
field-number order like the library does, so that a plain pack comes out
byte for byte as the library would write it. It can also write what test
packs need and the library will not: repeated floats packed, extra raw
fields appended to any message, and a cut-off end."""

import struct

from google.protobuf.descriptor import FieldDescriptor as F

WIRE_VARINT, WIRE_FIXED64, WIRE_BYTES, WIRE_FIXED32 = 0, 1, 2, 5


def varint(value):
    value &= (1 << 64) - 1  # negative int32 values take ten bytes
    out = bytearray()
    while True:
        byte = value & 0x7F
        value >>= 7
        if value:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def tag(number, wire_type):
    return varint((number << 3) | wire_type)


def length_delimited(number, payload):
    return tag(number, WIRE_BYTES) + varint(len(payload)) + payload


class Encoder:
    """extras: path -> list of raw field bytes appended after that message's
    own fields (a path is "" for the root, then "field[i]" or "field" steps
    joined by dots, with the field names of the schema)."""

    def __init__(self, packed_floats=False, extras=None):
        self.packed_floats = packed_floats
        self.extras = extras or {}
        self.top_level_ranges = {}

    def encode(self, message):
        self.top_level_ranges = {}
        return self._message(message, "", top_level=True)

    def _message(self, message, path, top_level=False):
        out = bytearray()
        for field, value in message.ListFields():
            name = field.name
            prefix = f"{path}.{name}" if path else name
            if field.label == F.LABEL_REPEATED:
                if field.type == F.TYPE_FLOAT and self.packed_floats and len(value):
                    out += length_delimited(field.number, struct.pack(f"<{len(value)}f", *value))
                    continue
                for index, element in enumerate(value):
                    start = len(out)
                    out += self._field(field, element, f"{prefix}[{index}]")
                    if top_level:
                        self.top_level_ranges[f"{prefix}[{index}]"] = (start, len(out))
            else:
                start = len(out)
                out += self._field(field, value, prefix)
                if top_level:
                    self.top_level_ranges[prefix] = (start, len(out))
        for raw in self.extras.get(path, []):
            out += raw
        return bytes(out)

    def _field(self, field, value, path):
        number = field.number
        if field.type == F.TYPE_MESSAGE:
            return length_delimited(number, self._message(value, path))
        if field.type in (F.TYPE_INT32, F.TYPE_ENUM):
            return tag(number, WIRE_VARINT) + varint(value)
        if field.type == F.TYPE_BOOL:
            return tag(number, WIRE_VARINT) + varint(1 if value else 0)
        if field.type == F.TYPE_FLOAT:
            return tag(number, WIRE_FIXED32) + struct.pack("<f", value)
        if field.type == F.TYPE_STRING:
            return length_delimited(number, value.encode("utf-8"))
        if field.type == F.TYPE_BYTES:
            return length_delimited(number, bytes(value))
        raise TypeError(f"field {path} has a type the schema of packs does not use")


def raw_field(desc, where, encode_message):
    """One extra field: {"number": n, and one of "varint", "float", "string",
    "hex" (bytes) or "message": {"type": name, "value": {...}}}."""
    from .errors import DescriptionError

    number = desc.get("number")
    if not isinstance(number, int) or not 0 < number < (1 << 29):
        raise DescriptionError(where, "an extra field needs \"number\" from 1 to 2^29-1")
    kinds = [k for k in ("varint", "float", "string", "hex", "message") if k in desc]
    if len(kinds) != 1:
        raise DescriptionError(where, "an extra field has exactly one of varint, float, string, hex, message")
    kind = kinds[0]
    value = desc[kind]
    if kind == "varint":
        return tag(number, WIRE_VARINT) + varint(int(value))
    if kind == "float":
        return tag(number, WIRE_FIXED32) + struct.pack("<f", float(value))
    if kind == "string":
        return length_delimited(number, str(value).encode("utf-8"))
    if kind == "hex":
        try:
            return length_delimited(number, bytes.fromhex(value))
        except ValueError:
            raise DescriptionError(where, "\"hex\" must be hexadecimal text") from None
    return length_delimited(number, encode_message(value, f"{where}.message"))
