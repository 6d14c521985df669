// The name and value tables of the effect XML format: state names, the value
// rules and value names of every state, transforms, and the vertex
// declaration's types and semantics. Names are stored upper-case and looked
// up after upper-casing; every table is built once, on first use.
#pragma once

#include <map>
#include <string>

#include <windows.h>

struct NamedValue
{
    const char* pszName;
    DWORD dwValue;
};

class NameTable
{
public:
    template <size_t N>
    explicit NameTable(const NamedValue (&entries)[N])
    {
        for (const NamedValue& entry : entries)
            m_Values[entry.pszName] = entry.dwValue;
    }
    // The key as given (callers upper-case it).
    bool Find(const std::string& strKey, DWORD& dwValue) const;
    // Every name in ascending byte order, joined by ", ".
    std::string JoinNames() const;

private:
    std::map<std::string, DWORD> m_Values;
};

// The value, or 0 with the table's names appended to strExpected.
DWORD LookupNamedValue(const NameTable& table, const std::string& strKey, std::string& strExpected);

std::string ToUpperAscii(const std::string& strText);
bool StringEqualNoCase(const std::string& a, const std::string& b);

// How a state reads its Value text.
enum ValueRuleId
{
    VR_Float,
    VR_Integer,
    VR_Boolean,
    VR_TexCoordIndex,
    VR_TextureOp,
    VR_TextureArg,
    VR_TextureTransformFlags,
    VR_Address,
    VR_Filter,
    VR_ZBuffer,
    VR_Fill,
    VR_Shade,
    VR_Blend,
    VR_Cull,
    VR_Compare,
    VR_Fog,
    VR_StencilOp,
    VR_MaterialSource,
    VR_VertexBlend,
    VR_PatchEdge,
    VR_DebugMonitor,
    VR_BlendOp,
};

enum StateKind
{
    SK_TextureStage,
    SK_Sampler,
    SK_Render,
};

struct StateInfo
{
    DWORD dwState;
    ValueRuleId rule;
};

// A state name of the kind; false with the table's names in strExpected.
bool LookupState(StateKind kind, const std::string& strName, StateInfo& info, std::string& strExpected);
// The Value text read by the state's rule; false with the rule's expectation text.
bool ReadStateValue(ValueRuleId rule, const std::string& strText, DWORD& dwValue, std::string& strExpected);
// A transform name; false with the table's names in strExpected.
bool LookupTransform(const std::string& strName, DWORD& dwTransform, std::string& strExpected);

// Vertex declaration types and semantics (Direct3D values; 0 is valid, so
// failure shows as a non-empty strExpected).
DWORD LookupDeclType(const std::string& strText, std::string& strExpected);
DWORD LookupDeclUsage(const std::string& strText, std::string& strExpected);
// Bytes one element of the declaration type takes in its stream.
WORD DeclTypeSize(DWORD dwType);

// Numbers as the format reads them. Integers: decimal, "0x" hexadecimal or
// "0" octal after optional blanks, trailing text ignored, kept as their low
// 32 bits. Floats: as "%f". False when no number starts the text.
bool ParseInteger(const std::string& strText, long long& nValue);
bool ParseFloat(const std::string& strText, float& fValue);
