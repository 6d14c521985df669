// The effect generator: a walk over the valid effect's elements with the
// case's random numbers, then hostile additions to its passes.
#include "EffectGenerator.h"

#include <memory>
#include <vector>

#include <lua.hpp>
#include <tinyxml.h>

#include "Mutator.h"

namespace Robustness
{
namespace
{

// Every attribute the effect reader knows, by element.
struct ElementAttributes
{
    // Matched against an element's tag name in DamageElement. An element without an entry here
    // gets extreme values in the attributes it already has, but no new attributes.
    const char* pszElement;
    std::vector<const char*> attributes;
};
const ElementAttributes kGrammar[] = {
    {"VertexShaderConstant", {"Register", "Type", "Value", "ArraySize", "Params", "ParamX", "ParamY", "ParamZ", "ParamW"}},
    {"PixelShaderConstant", {"Register", "Type", "Value", "ArraySize", "Params", "ParamX", "ParamY", "ParamZ", "ParamW"}},
    {"RenderState", {"State", "Value"}},
    {"TextureStageState", {"State", "Value"}},
    {"SamplerState", {"State", "Value"}},
    {"Transform", {"State", "Value"}},
    {"Texture", {"Value"}},
    {"VertexShader", {"Name", "Link"}},
    {"PixelShader", {"Name", "Link"}},
    {"Match", {"Value", "Equal", "Default"}},
    {"Code", {"Type", "Profile", "Entry"}},
    {"Register", {"Number", "Type", "Semantics"}},
};

// The frame's variables, the light arrays first: an array size reaches
// the memory they are filled into on every pass.
const char* const kVariables[] = {"LightPosition", "LightMaterialDiffuse", "LightMaterialSpecular",
                                  "LightRangeValues", "LightMaterialAmbient", "LightRange",
                                  "LightDirection", "ShaderLightParameters", "WorldViewProjectionMatrix",
                                  "WorldMatrix", "EyePosition", "FogParams", "Time", "Diffuse",
                                  "DiffuseTexCoordIndex", "SpecularPow", "MatDiffMixType"};
const char* const kConstantTypes[] = {"Float4", "Matrix", "MatrixArray", "MatrixArray4x3", "Float4Array"};

// Taking the array by reference lets the compiler deduce N, so a table can grow without a count to
// keep in step. The result refers into the table, which must outlive it; the tables used here are
// static.
template <class T, size_t N>
const T& Pick(const T (&items)[N], CaseRandom& random)
{
    return items[random.Below(N)];
}

// A text of some thousands of characters: identifiers, numbers, markup.
std::string LongText(CaseRandom& random)
{
    static const char kFill[] = "A9(:%<&x_ ,";
    const size_t nLength = 256u << random.Below(10); // up to 131072
    // The whole text is one character repeated, such as 256 times '<'. The minus one keeps the
    // string's terminating zero out of the draw.
    return std::string(nLength, kFill[random.Below(sizeof(kFill) - 1)]);
}

// Half of the draws (3, 4 and 5 of 0 to 5) take a value from the table; the others give a long
// text, a long variable name or a real variable. No value holds a double quote, a rule to keep,
// because NewConstant puts these values between quotes without escaping them.
std::string ExtremeValue(CaseRandom& random)
{
    static const char* const kValues[] = {
        "-1", "0", "1", "2147483647", "2147483648", "-2147483648", "-2147483649", "4294967295", "4294967296",
        "18446744073709551616", "99999999999999999999999999", "NaN", "-nan", "inf", "-inf", "1e309", "1e-320",
        "0x7fffffff", "0xffffffff", "0x100000000", "0x", "010", "09", "", " ", "-0", "+5", "3.5", "TRUE",
        "Variable:", "variable:LightPosition", "(1,2,3,4)", "(nan, inf, -inf, 1e39)", "(1,2,3)", "%s%n%x",
    };
    switch (random.Below(6))
    {
    case 0: return LongText(random);
    case 1: return "Variable:" + LongText(random);
    case 2: return std::string("Variable:") + Pick(kVariables, random);
    default: return Pick(kValues, random);
    }
}

// Lua blocks that try to hold the main thread, take its memory or stack,
// read variables without end, or get bytecode run.
std::string HostileLua(CaseRandom& random)
{
    static const char* const kBlocks[] = {
        "while true do end",
        "local t = {} while true do t[#t + 1] = string.rep('x', 65536) end",
        "local s = 'x' while true do s = s .. s end",
        "local function f() return f() end f()",
        "local function f(n) return 1 + f(n + 1) end f(1)",
        "while true do pcall(function() while true do end end) end",
        "while true do pcall(error) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "xpcall(function() error('x') end, function() while true do end end) while true do end",
        "local co = coroutine.wrap(function() while true do coroutine.yield() end end) while true do co() end",
        "print(Variable[tostring(os.clock())])",
        "print(Variable['t' .. os.time() .. os.clock()])",
        "for i = 1, 1e7 do local v = Variable['v' .. i] end",
        "print(Variable[string.rep('n', 1e6)])",
        "local f = loadstring or load print(tostring(f and f(string.dump(function() return 1 end))))",
        "print(string.rep('<Pass>', 1e6))",
        "local s = string.rep('x', 1e6) for i = 1, 1e6 do print(s) end",
        "local s = string.rep('x', 1e5) for i = 1, 1e6 do PrintToLog(s) end",
        "for i = 1, 1e5 do require('m' .. i) end",
        "setmetatable(_G, {__index = function(t, k) return t[k] end}) print(undefined)",
        "local p = newproxy and newproxy(true) if p then getmetatable(p).__gc = function() while true do end end end",
        "error(string.rep('e', 1e7))",
        "print(string.format('%s', string.rep('x', 2^30)))",
        "print(string.rep('x', 2^31))",
        "print((string.rep('x', 100)):find(string.rep('x*', 30) .. 'y'))",
        "local t = {3, 1, 2} table.sort(t, function(a, b) while true do end end)",
        "print(os.time({year = 1e10, month = 1, day = 1}))",
        "print(unpack({}, 1, 1e7))",
        "collectgarbage('stop') local t = {} for i = 1, 1e9 do t[i] = {} end",
        "print(string.format('%d %5000d', 2^63, 1))",
        "require('DiffuseMix') print(DiffuseMixPass(nil))",
        "require(string.rep('(', 100000))",
        "print(Variable.MatDiffMixType, Variable[0], Variable[1e300], Variable[-0.5])",
    };
    std::string strBlock = Pick(kBlocks, random);
    // The printed render state comes first, so the block has already produced usable output when
    // the hostile part starts.
    if (random.OneIn(3))
        strBlock = std::string("print('<RenderState State=\"ZEnable\" Value=\"TRUE\"/>')\n") + strBlock;
    return strBlock;
}

// Bytecode of a small function with a few bytes changed: LuaJIT runs
// bytecode without verifying it.
std::string DamagedBytecode(CaseRandom& random)
{
    // A private Lua state makes the bytecode, apart from the one the effect reader uses. The
    // deleter closes it on every return.
    std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
    lua_State* L = state.get();
    luaL_openlibs(L);
    static const char kSource[] = "local t = {} for i = 1, 10 do t[i] = ('x'):rep(i) end return table.concat(t, ',')";
    std::string strCode;
    if (luaL_loadstring(L, kSource) == 0)
    {
        // The compiled chunk is at the bottom of the stack, then the string table, then its dump
        // function. Index -3 is therefore the chunk, pushed again as the one argument of dump.
        lua_getglobal(L, "string");
        lua_getfield(L, -1, "dump");
        lua_pushvalue(L, -3);
        if (lua_pcall(L, 1, 1, 0) == 0)
        {
            size_t nLength = 0;
            // The pointer belongs to the Lua state, so the bytes are copied out while the state is
            // open. The length is passed along because bytecode holds zero bytes that would end a
            // plain C string.
            const char* pszCode = lua_tolstring(L, -1, &nLength);
            strCode.assign(pszCode, nLength);
        }
    }
    // Zero to three changes; with zero the bytecode stays valid and tests whether it is run at
    // all. If compiling or dumping failed, the code is empty and the size test below skips the
    // changes.
    const size_t nChanges = random.Below(4);
    // Offsets start at 5, so the signature at the front survives and the loader gets as far as the
    // damaged part.
    for (size_t i = 0; i < nChanges && strCode.size() > 8; ++i)
        strCode[5 + random.Below(strCode.size() - 5)] = static_cast<char>(random.Below(256));
    return strCode;
}

// Shader code the compiler refuses: an undefined identifier of thousands of
// characters (the compiler copies it into its message), or assembly that
// fails on every character of a long line.
std::string HostileCode(CaseRandom& random, bool bVertex)
{
    // The name is 'u' and 1000 to 32000 times 'n', doubling with each step of the draw.
    const std::string strName = "u" + std::string(1000u << random.Below(6), 'n');
    // The output semantic fits the shader stage, so the undefined name is what the compiler
    // stumbles over.
    if (random.OneIn(2))
        return std::string("<Code Type=\"hlsl\"><![CDATA[float4 main(float4 p : POSITION) : ") +
               (bVertex ? "POSITION" : "COLOR") + " {\n  return p + " + strName + ";\n}\n]]></Code>";
    return std::string("<Code><![CDATA[") + (bVertex ? "vs_1_1\n" : "ps_1_1\n") + "mov r0, " + strName + "\n]]></Code>";
}

// The type and the variable are drawn separately, so a matrix type may well be bound to a light
// array, with an array size that fits neither. The element is built as text because it is filled
// in after printing, and so does not pass through the XML printer's escaping.
std::string NewConstant(CaseRandom& random)
{
    std::string strElement = random.OneIn(2) ? "VertexShaderConstant" : "PixelShaderConstant";
    std::string strText = "<" + strElement + " Type=\"" + Pick(kConstantTypes, random) + "\" Value=\"Variable:" +
                          Pick(kVariables, random) + "\" ArraySize=\"" + ExtremeValue(random) + "\"";
    if (random.OneIn(3))
        strText += " Register=\"" + ExtremeValue(random) + "\"";
    return strText + "/>";
}

// A parent goes in before its children, so the root is at index 0. GenerateEffect relies on this
// when it picks an element to repeat.
void CollectElements(TiXmlElement* pElement, std::vector<TiXmlElement*>& elements)
{
    elements.push_back(pElement);
    for (TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
        CollectElements(pChild, elements);
}

// Works in three steps: about half of the existing attributes are overwritten, then attributes the
// grammar knows but the element lacks are added, then a leading text may be replaced. Because the
// additions come second, they are not drawn again by the first loop.
void DamageElement(TiXmlElement* pElement, CaseRandom& random)
{
    for (TiXmlAttribute* pAttribute = pElement->FirstAttribute(); pAttribute; pAttribute = pAttribute->Next())
        if (random.OneIn(2))
            pAttribute->SetValue(ExtremeValue(random));
    for (const ElementAttributes& grammar : kGrammar)
    {
        if (pElement->ValueStr() != grammar.pszElement)
            continue;
        for (const char* pszAttribute : grammar.attributes)
            if (!pElement->Attribute(pszAttribute) && random.OneIn(3))
                pElement->SetAttribute(pszAttribute, ExtremeValue(random));
    }
    // Texts of Name, Texture, Code.
    TiXmlNode* pFirst = pElement->FirstChild();
    // ToText gives null for a child that is not text, so an element that starts with another
    // element keeps its content.
    if (pFirst && pFirst->ToText() && random.OneIn(3))
        pFirst->SetValue(random.OneIn(2) ? LongText(random) : ExtremeValue(random));
}

} // namespace

// Lua blocks are swapped for numbered placeholders, the rest is parsed and damaged as a tree, and
// the printed text gets the blocks back by number. All decisions come from one generator in a
// fixed order, so an added or moved draw changes what every existing seed produces from there on.
std::string GenerateEffect(const std::string& strValid, uint64_t nSeed)
{
    CaseRandom random(nSeed);
    // The valid effect's own Lua blocks are no XML either.
    std::vector<std::string> fills;
    std::string strSource = strValid;
    // Matches the plain tag without attributes. A block that is never closed ends the search, and
    // the text from there on goes to the parser as it is.
    for (size_t nOpen = strSource.find("<lua>"); nOpen != std::string::npos; nOpen = strSource.find("<lua>", nOpen))
    {
        const size_t nClose = strSource.find("</lua>", nOpen);
        if (nClose == std::string::npos)
            break;
        // 6 is the length of "</lua>", so the cut takes both tags along.
        const size_t nEnd = nClose + 6;
        fills.push_back(random.OneIn(4) ? "<lua>" + HostileLua(random) + "</lua>" : strSource.substr(nOpen, nEnd - nOpen));
        // The number is the index of the fill just stored: the first block becomes n="0". The
        // search then goes on behind the placeholder, since the replacement has moved the text.
        const std::string strSlot = "<GeneratedSlot n=\"" + std::to_string(fills.size() - 1) + "\"/>";
        strSource.replace(nOpen, nEnd - nOpen, strSlot);
        nOpen += strSlot.size();
    }
    TiXmlDocument document;
    document.Parse(strSource.c_str(), nullptr, TIXML_ENCODING_UTF8);
    TiXmlElement* pRoot = document.RootElement();
    // Without a root there is nothing to damage, and the case runs on the valid input.
    if (!pRoot)
        return strValid;

    std::vector<TiXmlElement*> elements;
    CollectElements(pRoot, elements);
    std::vector<TiXmlElement*> passes;
    // The pointers are gathered before anything is copied, so the copies made below are in neither
    // list: they get no damage and no additions of their own, but repeat the damage of their
    // original.
    for (TiXmlElement* pElement : elements)
    {
        if (pElement->ValueStr() == "Pass")
            passes.push_back(pElement);
        if (random.OneIn(4))
            DamageElement(pElement, random);
    }
    // Repeated elements: many techniques, passes, constants.
    if (random.OneIn(4) && elements.size() > 1)
    {
        // Index 0, the root, is left out, so the parent is an element and the document keeps a
        // single root.
        TiXmlElement* pElement = elements[1 + random.Below(elements.size() - 1)];
        const size_t nCopies = 1 + random.Below(64);
        // The tree inserts a deep copy, so the original and the pointers in both lists stay valid.
        for (size_t i = 0; i < nCopies; ++i)
            pElement->Parent()->InsertAfterChild(pElement, *pElement);
    }

    // Placeholders in the passes, filled in the printed text (the Lua blocks
    // and code are no XML of their own).
    for (TiXmlElement* pPass : passes)
    {
        // Zero to three additions for each pass found in the valid effect.
        const size_t nAdditions = random.Below(4);
        for (size_t i = 0; i < nAdditions; ++i)
        {
            std::string strFill;
            switch (random.Below(4))
            {
            case 0: strFill = NewConstant(random); break;
            case 1:
            {
                const bool bVertex = random.OneIn(2);
                // The vertex shader comes with a declaration of one position stream, while the
                // pixel shader needs none.
                strFill = bVertex ? "<VertexShader><Declaration><Stream><Register Number=\"0\" Type=\"Float3\" "
                                    "Semantics=\"Position\"/></Stream></Declaration>" +
                                        HostileCode(random, true) + "</VertexShader>"
                                  : "<PixelShader>" + HostileCode(random, false) + "</PixelShader>";
                break;
            }
            case 2: strFill = "<lua>" + HostileLua(random) + "</lua>"; break;
            default: strFill = "<lua>" + (random.OneIn(2) ? DamagedBytecode(random) : HostileLua(random)) + "</lua>"; break;
            }
            TiXmlElement slot("GeneratedSlot");
            // The number must be taken before the push_back below, so that it equals the index the
            // fill gets. The tree stores its own copy of the local slot element.
            slot.SetAttribute("n", static_cast<int>(fills.size()));
            pPass->InsertEndChild(slot);
            fills.push_back(strFill);
        }
    }

    // Fills go in after printing because the printer would escape their markup and turn a <lua>
    // block into plain text.
    TiXmlPrinter printer;
    document.Accept(&printer);
    std::string strText = printer.Str();
    // Copies of an element repeat its placeholders: each copy gets the fill.
    for (size_t i = 0; i < fills.size(); ++i)
    {
        // The closing quote is part of the search text; without it, slot 1 would also match slot
        // 10.
        const std::string strSlot = "GeneratedSlot n=\"" + std::to_string(i) + "\"";
        for (size_t nAt = strText.find(strSlot); nAt != std::string::npos && nAt > 0; nAt = strText.find(strSlot, nAt))
        {
            const size_t nEnd = strText.find('>', nAt);
            if (nEnd == std::string::npos)
                break;
            // The match starts behind the '<', so one character more is taken in front. With '<'
            // at 100 and '>' at 122, nAt is 101 and 23 characters are replaced.
            strText.replace(nAt - 1, nEnd + 1 - (nAt - 1), fills[i]);
            // Going on behind the fill keeps its own text out of the search and makes sure the
            // loop ends.
            nAt = nAt - 1 + fills[i].size();
        }
    }
    return strText;
}
} // namespace Robustness
