// An effect: a named list of techniques, the texture maps it is meant for
// (its condition) and, for effects with Lua blocks, their meta text.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "Engine/LuaMetaText.h"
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

    // Meta effects: a text with Lua blocks keeps only its name and condition
    // (from one-line "Name" and "Condition" blocks) until a material compiles
    // it with its own variables. False for a plain effect text.
    bool LoadMetaText(const char* pText, size_t nLength);
    void ReadMetaBlock(const std::string& strBlock);
    // Reads the text the last CLuaMetaText::Update produced into the effect.
    void CompileMetaText();

    std::vector<Technique> m_Techniques;
    std::string m_strName;
    std::vector<ConditionTexture> m_Conditions;
    CLuaMetaText m_MetaText;
    bool m_bMeta;
    bool m_bCompiled;
    std::string m_strFileName; // set by the effect library
};
