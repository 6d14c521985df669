// Parses effect texts made up by the tests, on a fake device so that shaders
// and declarations are created (and refused on request) without a display.
#pragma once

#include <string>

#include "Effects/EffectXmlReader.h"
#include "Graphics/FakeDeviceTest.h"

class EffectReaderTest : public FakeDeviceTest
{
protected:
    // Reads a whole effect text into m_Effect.
    bool Read(const std::string& strText)
    {
        m_Effect = Effect();
        return m_Reader.Parse(strText.data(), strText.size(), &m_Effect);
    }
    // An effect "Test" with one technique of one pass holding the body.
    bool ReadPass(const std::string& strBody)
    {
        return Read("<Effect><Name>Test</Name><Technique><Name>T</Name><Pass>" + strBody +
                    "</Pass></Technique></Effect>");
    }
    const Pass& FirstPass() const { return m_Effect.m_Techniques.at(0).GetPasses().at(0); }
    Technique& FirstTechnique() { return m_Effect.m_Techniques.at(0); }
    const std::vector<std::string>& Messages() const { return m_Reader.GetMessages(); }
    std::string AllMessages() const
    {
        std::string strAll;
        for (const std::string& strMessage : Messages())
            strAll += strMessage;
        return strAll;
    }

    EffectXmlReader m_Reader;
    Effect m_Effect;
};
