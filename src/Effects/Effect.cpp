// Effects: their techniques and condition list, and the meta effects whose
// text Lua blocks generate.
#include "Engine/Effect.h"

#include <tinyxml.h>

#include "Effects/EffectXmlReader.h"
#include "Utils/Log.h"
#include "Utils/XmlNesting.h"

// Builds an effect's techniques and condition list in one of two ways. A plain effect is filled
// from outside through AddTechnique and AddConditionTexture. For a meta effect, LoadMetaText takes
// the name and the conditions out of the raw text, and CompileMetaText later parses the generated
// text into the full lists. Both flags start false: the first is set by LoadMetaText, the second
// by CompileMetaText.
Effect::Effect() : m_bMeta(false), m_bCompiled(false)
{
}

void Effect::AddTechnique(const Technique& technique)
{
    m_Techniques.push_back(technique);
    // The name goes onto the stored copy, so the caller's technique stays as it was; it is the
    // name held at this moment.
    m_Techniques.back().SetEffectName(m_strName);
}

void Effect::AddConditionTexture(const std::string& strTexture, const std::string& strType)
{
    m_Conditions.push_back(ConditionTexture(strTexture, strType));
}

bool Effect::LoadMetaText(const char* pText, size_t nLength)
{
    m_MetaText.SetSource(nLength ? std::string(pText, nLength) : std::string());
    m_MetaText.m_bUpdated = false;
    m_MetaText.Parse();
    // Without Lua blocks the name and both lists are left alone, and false tells
    // EffectDescriptor::GetEffect to parse the text as plain XML.
    if (!m_MetaText.HasBlocks())
        return false;
    m_strName.clear();
    m_Techniques.clear();
    m_Conditions.clear();
    m_bMeta = true;
    ReadMetaBlock("Name");
    ReadMetaBlock("Condition");
    return true;
}

void Effect::ReadMetaBlock(const std::string& strBlock)
{
    // The block lies on one line: "<X>...</X>" with no line break inside.
    const std::string strOpen = "<" + strBlock + ">";
    const std::string strClose = "</" + strBlock + ">";
    const std::string& strSource = m_MetaText.GetSource();
    auto findBlock = [&](size_t nFrom, size_t& nBegin, size_t& nEnd) {
        for (size_t nOpen = strSource.find(strOpen, nFrom); nOpen != std::string::npos;
             nOpen = strSource.find(strOpen, nOpen + 1))
        {
            const size_t nLineEnd = strSource.find_first_of("\r\n", nOpen);
            const size_t nClose = strSource.find(strClose, nOpen + strOpen.size());
            // An opening tag whose closing tag is missing or lies past the line's end is passed
            // over, and the search goes on after it.
            if (nClose != std::string::npos && (nLineEnd == std::string::npos || nClose < nLineEnd))
            {
                nBegin = nOpen;
                nEnd = nClose + strClose.size();
                return true;
            }
        }
        return false;
    };

    size_t nBegin = 0, nEnd = 0;
    if (!findBlock(0, nBegin, nEnd))
        return;
    const std::string strBlockText = strSource.substr(nBegin, nEnd - nBegin);
    // TinyXML parses nested elements by recursion, so the depth is checked before it sees the
    // text.
    if (!XmlNesting::IsWithinDepth(strBlockText.data(), strBlockText.size()))
    {
        LogPrintf(&g_Log, "Error: %s block of meta effect nests its elements more than %d levels deep; it is not read\n",
                  strBlock.c_str(), XmlNesting::kMaxDepth);
        return;
    }
    TiXmlDocument document;
    document.Parse(strBlockText.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    const TiXmlElement* pElement = document.FirstChildElement();
    if (strBlock == "Name")
    {
        if (pElement)
            m_strName = EffectXmlReader::GetElementText(pElement);
    }
    else if (strBlock == "Condition")
    {
        if (pElement)
            EffectXmlReader::ReadConditionInto(pElement, *this);
    }
    else
    {
        LogPrintf(&g_Log, "Error: unknown block name '%s' in meta effect \n", strBlock.c_str());
    }
    size_t nSecondBegin = 0, nSecondEnd = 0;
    // The search starts past the first block, which stays the one in use.
    if (findBlock(nEnd, nSecondBegin, nSecondEnd) && strBlock == "Condition")
        LogPrintf(&g_Log, "Error: second %s block in meta effect \n", strBlock.c_str());
}

void Effect::CompileMetaText()
{
    // LoadMetaText has already filled the conditions, so they are dropped before the whole
    // generated text is read.
    m_Conditions.clear();
    m_Techniques.clear();
    EffectXmlReader reader;
    const std::string& strText = m_MetaText.GetResult();
    reader.Parse(strText.data(), strText.size(), this);
    if (!reader.GetMessages().empty())
    {
        LogPrintf(&g_Log, "Messages on load meta effect %s:\n", m_strName.c_str());
        for (const std::string& strMessage : reader.GetMessages())
            LogPrintf(&g_Log, "%s\n", strMessage.c_str());
    }
    m_bCompiled = true;
}
