// Techniques: the variable table, copying with variables of the copy's own,
// and the tuning binding of tuned vector components.
#include "Engine/Technique.h"

#include "Effects/Material.h"
#include "Utils/TuningControl.h"

// Counts up from 1, which leaves 0 free as the placeholder the copy constructor starts with.
unsigned Technique::NextSerialNumber()
{
    static unsigned s_nNext = 1;
    return s_nNext++;
}

Technique::Technique() : m_nSerialNumber(NextSerialNumber())
{
}

Technique::Technique(const Technique& other) : m_nSerialNumber(0)
{
    *this = other;
}

// Gives the copy its own variables, so that setting a value in one technique leaves the other
// alone. The self-assignment test matters because clearing m_Variables would otherwise empty the
// source as well.
Technique& Technique::operator=(const Technique& other)
{
    if (this == &other)
        return *this;
    m_Passes = other.m_Passes;
    m_strName = other.m_strName;
    m_strEffectName = other.m_strEffectName;
    m_PassUsage = other.m_PassUsage;

    m_Variables.clear();
    for (const auto& item : other.m_Variables)
    {
        EffectVariableRecord& record = m_Variables[item.first];
        if (item.second.pVariable)
        {
            record.pVariable = std::make_shared<EffectVariable>(std::string(), std::string());
            *record.pVariable = *item.second.pVariable;
        }
        for (int i = 0; i < 4; ++i)
            record.strParams[i] = item.second.strParams[i];
    }
    // Until this point the copied passes refer to the source's variables, so the new table has to
    // be complete first.
    for (Pass& pass : m_Passes)
        pass.RebindVariables(m_Variables);
    m_nSerialNumber = NextSerialNumber();
    return *this;
}

// Creates the record and its variable on first use, so the returned record holds a variable.
EffectVariableRecord& Technique::GetVariable(const std::string& strName)
{
    EffectVariableRecord& record = m_Variables[strName];
    if (!record.pVariable)
        record.pVariable = std::make_shared<EffectVariable>(strName, m_strEffectName);
    return record;
}

EffectVariableRecord& Technique::GetTypedVariable(const std::string& strName, int nPass,
                                                  const std::string& strParamX, const std::string& strParamY,
                                                  const std::string& strParamZ, const std::string& strParamW)
{
    // Must be asked before GetVariable, which inserts the name. Parameter names are stored only
    // for a new name; later calls just add their pass.
    const bool bNew = m_Variables.find(strName) == m_Variables.end();
    EffectVariableRecord& record = GetVariable(strName);
    if (bNew)
    {
        record.strParams[0] = strParamX;
        record.strParams[1] = strParamY;
        record.strParams[2] = strParamZ;
        record.strParams[3] = strParamW;
    }
    m_PassUsage[strName].insert(nPass);
    return record;
}

// Null means that no pass was registered for the name through GetTypedVariable.
const std::set<int>* Technique::GetPassUsage(const std::string& strName) const
{
    auto it = m_PassUsage.find(strName);
    return it == m_PassUsage.end() ? nullptr : &it->second;
}

// Existing variables are renamed here; later ones take the stored name in GetVariable.
void Technique::SetEffectName(const std::string& strName)
{
    m_strEffectName = strName;
    for (auto& item : m_Variables)
        if (item.second.pVariable)
            item.second.pVariable->m_strEffectName = strName;
}

// The effect name is kept, while the new serial number sets the emptied technique apart from its
// earlier content.
void Technique::Reset()
{
    m_strName.clear();
    m_Passes.clear();
    m_Variables.clear();
    m_PassUsage.clear();
    m_nSerialNumber = NextSerialNumber();
}

// The callbacks hold the material pointer and a copy of the variable name, not this technique. The
// material must therefore outlive the bindings, while the technique may be replaced.
void Technique::BindTuningValues(Material* pMaterial, TuningControl& tuning, const std::string& strPrefix) const
{
    for (const auto& item : m_Variables)
    {
        for (int i = 0; i < 4; ++i)
        {
            if (item.second.strParams[i].empty())
                continue;
            const std::string strName = item.first;
            tuning.Bind1(strPrefix + item.second.strParams[i], [pMaterial, strName, i](float fValue) {
                pMaterial->OnTuningValueChanged(strName, i, fValue);
            });
        }
    }
}

// Replaces one component and keeps the other three: component 2 set to 9 turns (1, 2, 3, 4) into
// (1, 2, 9, 4). The usage test precedes GetVariable, which would add an unknown name to the table.
void Technique::SetTunedComponent(const std::string& strName, int nComponent, float fValue)
{
    if (!IsUsedByPass(strName) || nComponent < 0 || nComponent > 3)
        return;
    EffectVariable& variable = *GetVariable(strName).pVariable;
    D3DXVECTOR4 vValue = variable.m_vValue;
    static_cast<float*>(vValue)[nComponent] = fValue;
    variable.SetVector(vValue);
}
