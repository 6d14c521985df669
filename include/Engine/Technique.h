// A technique of an effect: its passes in order and the table of named
// variables they read. Copying a technique gives the copy variables of its
// own (same names, kinds and values), so every material that copies a
// library effect draws with its own values; private variables stay shared.
#pragma once

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Engine/EffectVariable.h"
#include "Engine/Pass.h"

class Material;
class TuningControl;

// A named variable with the tuning names of its four vector components
// (empty when a component is not tuned).
struct EffectVariableRecord
{
    EffectVariablePtr pVariable;
    std::string strParams[4];
};

class Technique
{
public:
    Technique();
    Technique(const Technique& other);
    Technique& operator=(const Technique& other);

    // The variable of that name, made undefined on first request.
    EffectVariableRecord& GetVariable(const std::string& strName);
    // As GetVariable, keeping the tuning names of a new record, and notes
    // that the pass with this index uses the variable.
    EffectVariableRecord& GetTypedVariable(const std::string& strName, int nPass, const std::string& strParamX,
                                           const std::string& strParamY, const std::string& strParamZ,
                                           const std::string& strParamW);
    bool IsUsedByPass(const std::string& strName) const { return m_PassUsage.count(strName) != 0; }
    const std::set<int>* GetPassUsage(const std::string& strName) const;

    std::string GetName() const { return m_strName; }
    void SetName(const std::string& strName) { m_strName = strName; }
    const std::string& GetEffectName() const { return m_strEffectName; }
    // Also renames the owner in every variable of the table.
    void SetEffectName(const std::string& strName);

    // Empties the technique for the next one the reader builds; keeps the
    // effect name.
    void Reset();

    void AddPass(const Pass& pass) { m_Passes.push_back(pass); }
    std::vector<Pass>& GetPasses() { return m_Passes; }
    const std::vector<Pass>& GetPasses() const { return m_Passes; }
    const EffectVariableTable& GetVariables() const { return m_Variables; }
    unsigned GetSerialNumber() const { return m_nSerialNumber; }

    // Binds prefix + tuning name of every tuned component to the material.
    void BindTuningValues(Material* pMaterial, TuningControl& tuning, const std::string& strPrefix) const;
    // One tuned component changed: a variable that a pass declared takes the
    // value into that component of its vector (kind rule applies).
    void SetTunedComponent(const std::string& strName, int nComponent, float fValue);

private:
    static unsigned NextSerialNumber();

    unsigned m_nSerialNumber;
    std::vector<Pass> m_Passes;
    EffectVariableTable m_Variables;
    std::unordered_map<std::string, std::set<int>> m_PassUsage;
    std::string m_strName;
    std::string m_strEffectName;
};
