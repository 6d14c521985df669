// The effect document and its fixed-function part: Effect, Condition,
// Technique, Pass and Stage elements, render, texture-stage and sampler
// states, transforms and stage textures. Element names match in any letter
// case; attribute names as written.
#include "Effects/EffectXmlReader.h"

#include <cstdarg>
#include <cstdio>

#include <tinyxml.h>

#include "Utils/Log.h"
#include "Utils/XmlNesting.h"

namespace
{

const int kMaxStages = 8; // the device and the state cache know stages 0 to 7

bool IsElement(const TiXmlElement* pElement, const char* pszName)
{
    return StringEqualNoCase(pElement->ValueStr(), pszName);
}

} // namespace

// "variable:World" gives "World", and "Variable:" alone succeeds with an empty name. On false
// strName keeps its old content, so callers must test the result before using it.
bool ParseVariableReference(const std::string& strValue, std::string& strName)
{
    static const std::string kPrefix = "Variable:";
    if (strValue.size() < kPrefix.size() || !StringEqualNoCase(strValue.substr(0, kPrefix.size()), kPrefix))
        return false;
    strName = strValue.substr(kPrefix.size());
    return true;
}

EffectXmlReader::EffectXmlReader()
    : m_pEffect(nullptr),
      m_nPassCount(0),
      m_nNextVertexRegister(0),
      m_nNextPixelRegister(0),
      m_dwMatchEqual(0),
      m_nMatchDefault(-1),
      m_nStream(0),
      m_nStreamOffset(0)
{
}

EffectXmlReader::~EffectXmlReader() = default;

// A formatted message longer than 2047 characters is cut to fit the buffer; vsnprintf still ends
// it with a zero.
void EffectXmlReader::AddMessageF(const char* pszFormat, ...)
{
    char szText[2048];
    va_list args;
    va_start(args, pszFormat);
    vsnprintf(szText, sizeof(szText), pszFormat, args);
    va_end(args);
    m_Messages.push_back(szText);
}

void EffectXmlReader::WriteMessagesToLog() const
{
    // Messages can quote text from the effect file, so they go through "%s"; a percent sign in one
    // would otherwise be taken as a format.
    for (const std::string& strMessage : m_Messages)
        LogPrintf(&g_Log, "%s", strMessage.c_str());
}

// m_pEffect is a borrowed pointer that the Read methods fill directly, so the effect must stay
// alive for the whole call. Both early failures return before anything is written to it.
bool EffectXmlReader::Parse(const char* pText, size_t nLength, Effect* pEffect)
{
    m_pEffect = pEffect;
    // The copy adds the terminating zero that TinyXML's Parse needs, since the input comes only
    // with a length. With length 0 pText is not touched and may be null.
    const std::string strText = nLength ? std::string(pText, nLength) : std::string();
    m_Messages.clear();
    // Declarations and shader names belong to one file.
    m_VertexElements.clear();
    m_Semantics.clear();
    m_NamedVertexShaders.clear();
    m_NamedPixelShaders.clear();

    // This has to run before TinyXML, whose parser recurses for each nested element: a very deep
    // text could exhaust the stack before Error() can report anything.
    if (!XmlNesting::IsWithinDepth(strText.data(), strText.size()))
    {
        AddMessageF("Error: effect text nests its elements more than %d levels deep; it is not read\n",
                    XmlNesting::kMaxDepth);
        return false;
    }
    TiXmlDocument document;
    document.Parse(strText.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    // A cut or broken file must not give half a technique and success.
    if (document.Error())
    {
        AddMessageF("Error: effect text is not well-formed XML: %s (line %d, column %d)\n", document.ErrorDesc(),
                    document.ErrorRow(), document.ErrorCol());
        return false;
    }

    // Several top-level Effect elements all fill the same effect, and other top-level elements are
    // skipped. True means an Effect element was found, even if states were rejected or techniques
    // dropped along the way.
    bool bRead = false;
    for (const TiXmlElement* pElement = document.FirstChildElement(); pElement;
         pElement = pElement->NextSiblingElement())
    {
        if (IsElement(pElement, "Effect"))
        {
            ReadEffect(pElement);
            bRead = true;
        }
    }
    return bRead;
}

// Only the first child counts: a Name element that starts with an XML comment gives "", even when
// text follows it.
std::string EffectXmlReader::GetElementText(const TiXmlElement* pElement)
{
    const TiXmlNode* pChild = pElement->FirstChild();
    if (pChild && pChild->ToText())
        return pChild->ValueStr();
    return std::string();
}

// Children are handled in document order. A Technique copies the effect's name when its reading
// starts, so Name has to come before the techniques that should carry it.
void EffectXmlReader::ReadEffect(const TiXmlElement* pElement)
{
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElement(pChild, "Name"))
            m_pEffect->SetName(GetElementText(pChild));
        else if (IsElement(pChild, "Condition"))
            ReadCondition(pChild);
        else if (IsElement(pChild, "Technique"))
            ReadTechnique(pChild);
    }
}

// A Texture element without text is skipped, while a missing Type attribute is passed on as "".
void EffectXmlReader::ReadConditionInto(const TiXmlElement* pElement, Effect& effect)
{
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (!IsElement(pChild, "Texture"))
            continue;
        const TiXmlNode* pText = pChild->FirstChild();
        if (!pText || !pText->ToText())
            continue;
        const char* pszType = pChild->Attribute("Type");
        effect.AddConditionTexture(pText->ValueStr(), pszType ? pszType : "");
    }
}

// The technique is built in the member m_Technique, which the pass and state readers fill, and is
// added to the effect only after its last child. A Disabled child at any position therefore drops
// the whole technique, including passes already read, and so does an ErrorShaderLoading thrown
// from inside a pass. The Reset at the start clears what such an abandoned technique left behind.
void EffectXmlReader::ReadTechnique(const TiXmlElement* pElement)
{
    m_Technique.Reset();
    m_Technique.SetEffectName(m_pEffect->GetName());
    m_nPassCount = 0;
    try
    {
        for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild;
             pChild = pChild->NextSiblingElement())
        {
            if (IsElement(pChild, "Name"))
                m_Technique.SetName(GetElementText(pChild));
            else if (IsElement(pChild, "Pass"))
                ReadPass(pChild);
            else if (IsElement(pChild, "Disabled"))
                return;
        }
        m_pEffect->AddTechnique(m_Technique);
    }
    catch (const ErrorShaderLoading&)
    {
        // The device refused one of its shaders: the next technique takes its place.
    }
}

// Samplers, constant declarations and register counters start afresh for each pass, whereas named
// shaders and the vertex declaration last for the whole file. As in a technique, a Disabled child
// at any position discards the pass.
void EffectXmlReader::ReadPass(const TiXmlElement* pElement)
{
    m_Pass.Clear();
    m_Samplers.clear();
    m_VertexConstantDecls.clear();
    m_PixelConstantDecls.clear();
    m_nNextVertexRegister = 0;
    m_nNextPixelRegister = 0;
    int nStage = 0;

    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElement(pChild, "Stage"))
        {
            if (nStage < kMaxStages)
                ReadStage(pChild, nStage);
            else
                AddMessageF("Error: Stage %d of the pass is ignored: a pass has at most %d stages\n", nStage,
                            kMaxStages);
            // The number comes from the position among the pass's Stage elements and advances even
            // for a stage that is disabled or ignored. If the second Stage is disabled, the third
            // is still stage 2; a ninth would be stage 8 and is only reported.
            ++nStage;
        }
        else if (IsElement(pChild, "RenderState"))
            ReadState(pChild, SK_Render, 0);
        else if (IsElement(pChild, "Transform"))
            ReadTransform(pChild);
        else if (IsElement(pChild, "VertexShaderConstant"))
            ReadVertexShaderConstant(pChild);
        else if (IsElement(pChild, "PixelShaderConstant"))
            ReadPixelShaderConstant(pChild);
        else if (IsElement(pChild, "VertexShader"))
            ReadVertexShader(pChild);
        else if (IsElement(pChild, "PixelShader"))
            ReadPixelShader(pChild);
        else if (IsElement(pChild, "Disabled"))
            return;
    }
    m_Technique.AddPass(m_Pass);
    // During reading m_nPassCount is the index of the current pass, which ReferenceVariable hands
    // to the technique, so it may grow only after the pass is added. A disabled pass leaves it
    // alone, and the next pass takes over that index.
    ++m_nPassCount;
}

// Disabled works differently here than in a pass or technique: it ends the reading of this stage,
// but the states and textures listed before it stay in the pass.
void EffectXmlReader::ReadStage(const TiXmlElement* pElement, int nStage)
{
    for (const TiXmlElement* pChild = pElement->FirstChildElement(); pChild; pChild = pChild->NextSiblingElement())
    {
        if (IsElement(pChild, "TextureStageState"))
            ReadState(pChild, SK_TextureStage, nStage);
        else if (IsElement(pChild, "Texture"))
            ReadStageTexture(pChild, nStage);
        else if (IsElement(pChild, "Disabled"))
            return;
        else if (IsElement(pChild, "SamplerState"))
            ReadState(pChild, SK_Sampler, nStage);
    }
}

// An attribute that is present but empty counts as given. When it is missing, strValue is left
// unchanged.
bool EffectXmlReader::RequireAttribute(const TiXmlElement* pElement, const char* pszName, std::string& strValue)
{
    const char* pszValue = pElement->Attribute(pszName);
    if (!pszValue)
    {
        AddMessageF("Error in %s: attribute %s missing\n", pElement->Value(), pszName);
        return false;
    }
    strValue = pszValue;
    return true;
}

// The first call notes the name under the current pass index, and the second fetches the variable
// the technique holds for it. The order matters, as the lookup relies on the name having been
// noted.
EffectVariablePtr EffectXmlReader::ReferenceVariable(const std::string& strName)
{
    m_Technique.GetTypedVariable(strName, m_nPassCount, "", "", "", "");
    return m_Technique.GetVariable(strName).pVariable;
}

// A bad name or value costs only this one state: a message is added and the pass goes on without
// it. nStage is not used for render states.
void EffectXmlReader::ReadState(const TiXmlElement* pElement, StateKind kind, int nStage)
{
    std::string strState, strValue;
    if (!RequireAttribute(pElement, "State", strState) || !RequireAttribute(pElement, "Value", strValue))
        return;

    StateInfo info;
    std::string strExpected;
    if (!LookupState(kind, strState, info, strExpected))
    {
        AddMessageF("Error: Find: %s; expected: %s.", strState.c_str(), strExpected.c_str());
        return;
    }

    EffectVariablePtr pVariable;
    DWORD dwValue = 0;
    std::string strVariable;
    // The reference test comes before the value rule, so the rule never sees a "Variable:" text. A
    // reference leaves dwValue at 0 with pVariable set; a literal fills dwValue and leaves
    // pVariable empty.
    if (ParseVariableReference(strValue, strVariable))
    {
        pVariable = ReferenceVariable(strVariable);
    }
    else if (!ReadStateValue(info.rule, strValue, dwValue, strExpected))
    {
        AddMessageF("Error: Find: %s; expected: %s.", strValue.c_str(), strExpected.c_str());
        return;
    }

    const DWORD stage = static_cast<DWORD>(nStage);
    // The kind also selected the table in LookupState, so info.dwState belongs to the Direct3D
    // enumeration it is cast to in each case.
    switch (kind)
    {
    case SK_TextureStage:
        m_Pass.AddTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(info.dwState), dwValue, pVariable);
        break;
    case SK_Sampler:
        m_Pass.AddSamplerState(stage, static_cast<D3DSAMPLERSTATETYPE>(info.dwState), dwValue, pVariable);
        break;
    case SK_Render:
        m_Pass.AddRenderState(static_cast<D3DRENDERSTATETYPE>(info.dwState), dwValue, pVariable);
        break;
    }
}

// A transform has no literal form, unlike the other states, so a Value that is not a variable
// reference is reported and the transform skipped.
void EffectXmlReader::ReadTransform(const TiXmlElement* pElement)
{
    std::string strState, strValue;
    if (!RequireAttribute(pElement, "State", strState) || !RequireAttribute(pElement, "Value", strValue))
        return;
    DWORD dwTransform = 0;
    std::string strExpected;
    if (!LookupTransform(strState, dwTransform, strExpected))
    {
        AddMessageF("Error: Find %s; Expected: %s\n", strState.c_str(), strExpected.c_str());
        return;
    }
    std::string strVariable;
    if (!ParseVariableReference(strValue, strVariable))
    {
        AddMessage("Transformation value must be variable\n");
        return;
    }
    m_Pass.AddTransform(static_cast<D3DTRANSFORMSTATETYPE>(dwTransform), ReferenceVariable(strVariable));
}

void EffectXmlReader::ReadStageTexture(const TiXmlElement* pElement, int nStage)
{
    std::string strValue, strVariable;
    if (!RequireAttribute(pElement, "Value", strValue))
        return;
    if (!ParseVariableReference(strValue, strVariable))
    {
        AddMessageF("Warning: Texture value is not a variable(\"%s\").", strValue.c_str());
        return;
    }
    // The texture is bound to the stage through its variable, so the actual texture can be set
    // later.
    m_Pass.AddTexture(static_cast<DWORD>(nStage), ReferenceVariable(strVariable));
    // The stage and name are also kept for the sampler declarations of this pass. Children are
    // read in order, so a Stage placed after a shader element is not yet in the list while that
    // shader is read.
    m_Samplers.push_back(SamplerDecl{static_cast<unsigned>(nStage), strVariable});
}
