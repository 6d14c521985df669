// Effects: their techniques and condition list.
#include "Engine/Effect.h"

Effect::Effect() : m_bMeta(false), m_bCompiled(false)
{
}

void Effect::AddTechnique(const Technique& technique)
{
    m_Techniques.push_back(technique);
    m_Techniques.back().SetEffectName(m_strName);
}

void Effect::AddConditionTexture(const std::string& strTexture, const std::string& strType)
{
    m_Conditions.push_back(ConditionTexture(strTexture, strType));
}
