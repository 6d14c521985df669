/*
 * Reads fields of a parsed protobuf message by path and compares a whole message with JSON, using
 * descriptors and reflection instead of generated accessors. FieldText and FieldBytes hand the
 * path to Resolve, which walks it down to a FieldRef, and the value is then read from that
 * reference. ExpectMessageMatchesJson goes through the schema's fields and passes values to
 * ExpectValueMatches, which calls it back for submessages, so the two recurse down the tree while
 * the path text grows with them. A FieldRef borrows its message, which has to outlive it.
 */
#include "PackReflection.h"

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

namespace
{
struct FieldRef
{
    const Message* pMessage = nullptr;
    const FieldDescriptor* pField = nullptr;
    int nIndex = -1; // element of a repeated field, -1 for a singular one
};

// Walks "a[1].b.c"; false when a step names no field or an element that is not there.
bool Resolve(const Message& root, const std::string& strPath, FieldRef* pRef)
{
    const Message* pMessage = &root;
    size_t nStart = 0;
    while (true)
    {
        size_t nDot = strPath.find('.', nStart);
        std::string strStep = strPath.substr(nStart, nDot == std::string::npos ? std::string::npos : nDot - nStart);
        int nIndex = -1;
        size_t nBracket = strStep.find('[');
        if (nBracket != std::string::npos)
        {
            // atoi stops at the closing bracket, so "textureMap[1]" gives index 1, and the resize
            // then leaves "textureMap" for the lookup.
            nIndex = std::atoi(strStep.c_str() + nBracket + 1);
            strStep.resize(nBracket);
        }
        const FieldDescriptor* pField = pMessage->GetDescriptor()->FindFieldByName(strStep);
        // A repeated field needs an index and a singular one must have none: "material.name" and
        // "metadata[0]" both fail here.
        if (!pField || pField->is_repeated() != (nIndex >= 0))
            return false;
        const Reflection* pReflection = pMessage->GetReflection();
        // The bound is tested before any access, because the reflection getters have no error
        // value for a bad index.
        if (nIndex >= 0 && nIndex >= pReflection->FieldSize(*pMessage, pField))
            return false;
        if (nDot == std::string::npos)
        {
            *pRef = FieldRef{pMessage, pField, nIndex};
            return true;
        }
        if (pField->cpp_type() != FieldDescriptor::CPPTYPE_MESSAGE)
            return false;
        // For an absent submessage GetMessage returns the default instance, so the walk goes on
        // and the last field comes out as absent, not as a wrong path.
        pMessage = nIndex >= 0 ? &pReflection->GetRepeatedMessage(*pMessage, pField, nIndex)
                               : &pReflection->GetMessage(*pMessage, pField);
        nStart = nDot + 1;
    }
}

// Serves both string and bytes fields, which share CPPTYPE_STRING. Callers check that type first,
// since a reflection getter aborts on a type mismatch.
std::string StringValue(const FieldRef& ref)
{
    const Reflection* pReflection = ref.pMessage->GetReflection();
    return ref.nIndex >= 0 ? pReflection->GetRepeatedString(*ref.pMessage, ref.pField, ref.nIndex)
                           : pReflection->GetString(*ref.pMessage, ref.pField);
}

std::string ValueText(const FieldRef& ref)
{
    const Reflection* r = ref.pMessage->GetReflection();
    const Message& m = *ref.pMessage;
    const FieldDescriptor* f = ref.pField;
    int i = ref.nIndex;
    char szText[64];
    switch (f->cpp_type())
    {
    case FieldDescriptor::CPPTYPE_INT32:
        return std::to_string(i >= 0 ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f));
    case FieldDescriptor::CPPTYPE_BOOL:
        return (i >= 0 ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f)) ? "true" : "false";
    case FieldDescriptor::CPPTYPE_FLOAT:
        // Nine significant digits are enough to tell any two floats apart: 0.8f becomes
        // 0.800000012, while 0.25f stays 0.25.
        std::snprintf(szText, sizeof(szText), "%.9g", i >= 0 ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f));
        return szText;
    case FieldDescriptor::CPPTYPE_ENUM:
        return (i >= 0 ? r->GetRepeatedEnum(m, f, i) : r->GetEnum(m, f))->name();
    case FieldDescriptor::CPPTYPE_STRING:
        if (f->type() == FieldDescriptor::TYPE_BYTES)
            return "<" + std::to_string(StringValue(ref).size()) + " bytes>";
        return StringValue(ref);
    default:
        return "<message>";
    }
}

// "material[0]", textureMap and 1 give "material[0].textureMap[1]". An empty strWhere means the
// root message and adds no leading dot; a negative index adds no brackets.
std::string ElementPath(const std::string& strWhere, const FieldDescriptor* pField, int nIndex)
{
    std::string strPath = strWhere.empty() ? pField->name() : strWhere + "." + pField->name();
    return nIndex >= 0 ? strPath + "[" + std::to_string(nIndex) + "]" : strPath;
}

void ExpectValueMatches(const FieldRef& ref, const nlohmann::json& expected, const std::string& strPath)
{
    const Reflection* r = ref.pMessage->GetReflection();
    const Message& m = *ref.pMessage;
    const FieldDescriptor* f = ref.pField;
    int i = ref.nIndex;
    switch (f->cpp_type())
    {
    case FieldDescriptor::CPPTYPE_MESSAGE:
        ExpectMessageMatchesJson(i >= 0 ? r->GetRepeatedMessage(m, f, i) : r->GetMessage(m, f), expected, strPath);
        return;
    case FieldDescriptor::CPPTYPE_FLOAT:
        // A float32 value is exact in the JSON number, so equality is exact.
        EXPECT_EQ(i >= 0 ? r->GetRepeatedFloat(m, f, i) : r->GetFloat(m, f), expected.get<float>()) << strPath;
        return;
    case FieldDescriptor::CPPTYPE_INT32:
        EXPECT_EQ(i >= 0 ? r->GetRepeatedInt32(m, f, i) : r->GetInt32(m, f), expected.get<int>()) << strPath;
        return;
    case FieldDescriptor::CPPTYPE_BOOL:
        EXPECT_EQ(i >= 0 ? r->GetRepeatedBool(m, f, i) : r->GetBool(m, f), expected.get<bool>()) << strPath;
        return;
    case FieldDescriptor::CPPTYPE_ENUM:
        // The JSON holds the number of the enum value, whereas ValueText gives its name.
        EXPECT_EQ((i >= 0 ? r->GetRepeatedEnum(m, f, i) : r->GetEnum(m, f))->number(), expected.get<int>()) << strPath;
        return;
    case FieldDescriptor::CPPTYPE_STRING:
        if (f->type() == FieldDescriptor::TYPE_BYTES)
        {
            std::string strData = StringValue(ref);
            // A blob is described in the JSON by an object with size and crc32; at() throws if
            // either key is missing.
            EXPECT_EQ(strData.size(), expected.at("size").get<size_t>()) << strPath;
            EXPECT_EQ(Crc32(strData), expected.at("crc32").get<uint32_t>()) << strPath;
        }
        else
        {
            EXPECT_EQ(StringValue(ref), expected.get<std::string>()) << strPath;
        }
        return;
    default:
        ADD_FAILURE() << strPath << ": a field type the pack format does not use";
    }
}
} // namespace

std::string FieldText(const Message& root, const std::string& strPath)
{
    FieldRef ref;
    if (!Resolve(root, strPath, &ref))
        return "<no such field>";
    // HasField may be asked about singular fields only. An indexed element skips the test, as
    // Resolve has already checked that it exists.
    if (ref.nIndex < 0 && !ref.pMessage->GetReflection()->HasField(*ref.pMessage, ref.pField))
        return "<absent>";
    return ValueText(ref);
}

std::string FieldBytes(const Message& root, const std::string& strPath)
{
    FieldRef ref;
    // The type test has to come before StringValue. A path to a number or a submessage therefore
    // gives an empty string too.
    if (!Resolve(root, strPath, &ref) || ref.pField->cpp_type() != FieldDescriptor::CPPTYPE_STRING)
        return std::string();
    return StringValue(ref);
}

void ExpectMessageMatchesJson(const Message& message, const nlohmann::json& expected, const std::string& strWhere)
{
    // A failed assertion leaves this call alone; the caller carries on with its next field.
    ASSERT_TRUE(expected.is_object()) << strWhere;
    const google::protobuf::Descriptor* pDescriptor = message.GetDescriptor();
    const Reflection* pReflection = message.GetReflection();
    for (int n = 0; n < pDescriptor->field_count(); ++n)
    {
        const FieldDescriptor* pField = pDescriptor->field(n);
        auto it = expected.find(pField->name());
        std::string strPath = ElementPath(strWhere, pField, -1);
        if (pField->is_repeated())
        {
            int nCount = pReflection->FieldSize(message, pField);
            size_t nExpected = it == expected.end() ? 0 : it->size();
            EXPECT_EQ(static_cast<size_t>(nCount), nExpected) << strPath << " count";
            // Stops at the shorter of the two lists, so a count mismatch, reported just above,
            // does not index past the end of either.
            for (int i = 0; i < nCount && static_cast<size_t>(i) < nExpected; ++i)
                ExpectValueMatches(FieldRef{&message, pField, i}, (*it)[i], ElementPath(strWhere, pField, i));
            continue;
        }
        bool bPresent = pReflection->HasField(message, pField);
        EXPECT_EQ(bPresent, it != expected.end()) << strPath << " presence";
        if (bPresent && it != expected.end())
            ExpectValueMatches(FieldRef{&message, pField, -1}, *it, strPath);
    }
}

// Bitwise CRC-32 with the reflected polynomial: start from all ones, invert at the end. Empty data
// gives 0. Taking the bytes as unsigned char keeps values above 0x7F from being sign-extended into
// the upper bits.
uint32_t Crc32(const std::string& strData)
{
    uint32_t nCrc = 0xFFFFFFFFu;
    for (unsigned char c : strData)
    {
        nCrc ^= c;
        for (int k = 0; k < 8; ++k)
            nCrc = (nCrc >> 1) ^ (0xEDB88320u & (0u - (nCrc & 1u)));
    }
    return ~nCrc;
}
