// Reading parsed pack messages generically, through protobuf reflection, so
// that test tables can name fields by path ("material[0].textureMap[1].width")
// and compare whole messages with the values the pack tool wrote beside them.
#pragma once

#include <string>

#include <google/protobuf/message.h>
#include <nlohmann/json.hpp>

// The field at a dotted path of schema field names, with [i] for repeated
// elements, as text: numbers in decimal ("%.9g" for floats), bools as true or
// false, enums by name, bytes as "<n bytes>", an absent singular field as
// "<absent>", and "<no such field>" for a path that names nothing.
std::string FieldText(const google::protobuf::Message& root, const std::string& strPath);

// The raw bytes of a bytes field at a path; empty when there is none.
std::string FieldBytes(const google::protobuf::Message& root, const std::string& strPath);

// Adds a test failure for every difference between the message and the
// expected values (present fields only; blobs by size and CRC-32): a field
// present in one and absent in the other, a count, or a value.
void ExpectMessageMatchesJson(const google::protobuf::Message& message, const nlohmann::json& expected,
                              const std::string& strWhere);

uint32_t Crc32(const std::string& strData);
