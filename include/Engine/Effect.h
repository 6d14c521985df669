// An effect: a named list of techniques, the texture maps it is meant for
// (its condition) and, for effects with Lua blocks, their meta text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Engine/Technique.h"

class Effect
{
public:
    typedef std::pair<std::string, std::string> ConditionTexture; // map name, type (may be empty)

    Effect();

    // Appends a copy that takes the effect's present name.
    void AddTechnique(const Technique& technique);
    void AddConditionTexture(const std::string& strTexture, const std::string& strType);

    std::string GetName() const { return m_strName; }
    void SetName(const std::string& strName) { m_strName = strName; }

    std::vector<Technique> m_Techniques;
    std::string m_strName;
    std::vector<ConditionTexture> m_Conditions;
    std::string m_strMetaText; // the Lua meta text, when the effect has blocks
    bool m_bMeta;
    bool m_bCompiled;
    std::string m_strFileName; // set by the effect library
};
