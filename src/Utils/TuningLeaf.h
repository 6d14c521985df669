// An end node of the tuning tree: one value, or a list of values for an array
// leaf, with one description shared by them. The first value never moves:
// features hold a pointer to it for the life of the tree, so inserting and
// removing values shifts the contents of the slots, never the first slot.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <deque>
#include <vector>

class TuningControl::CLeaf : public TuningControl::CNode
{
public:
    CLeaf() = default;
    // Values point at the leaf's own description: a leaf never moves or copies.
    CLeaf(const CLeaf&) = delete;
    CLeaf& operator=(const CLeaf&) = delete;

    bool IsLeaf() const override { return true; }
    int GetLineCount() const override;
    CLine GetLine(int nLine, const std::string& strKey) override;
    void WriteValues(FILE* pFile, const std::string& strKey) const override;
    void WriteOpenState(FILE* pFile, const std::string& strKey) const override;
    bool IsDisabled() const override { return m_Desc.m_bDisabled; }
    bool IsVisible() const override { return m_bVisible && !m_Desc.m_bDisabled; }
    void Disable() override { m_Desc.m_bDisabled = true; }
    void SetVisible(bool bVisible) override { m_bVisible = bVisible; }

    void Enable() { m_Desc.m_bDisabled = false; }

    // Copies the description (normalising the exponents for int and bool) and
    // replaces the values, each unused, as loaded. An empty list gives one 0.
    void Assign(const CValueDesc& desc, const std::vector<float>& values);
    // Grows or shrinks the editing step tenfold per unit.
    void ChangeStepExponent(int nDelta);
    // Steps the value at the index by count steps, or by count candidates when
    // it shows a name; the result is clamped as by CValue::SetValue.
    void StepValue(int nIndex, int nCount);
    // A new value 0 right after the index (-1: in front of the first).
    void InsertElement(int nIndex);
    // Removes the value at the index; the last remaining value stays.
    void RemoveElement(int nIndex);

    size_t GetValueCount() const { return m_Values.size(); }
    CValue& GetValue(size_t nIndex) { return m_Values[nIndex]; }
    const CValue& GetValue(size_t nIndex) const { return m_Values[nIndex]; }
    CValue& GetFirstValue() { return m_Values.front(); }
    const CValue& GetFirstValue() const { return m_Values.front(); }

    // Whether a value differs from its loaded value by more than float noise.
    bool HasModifiedValue() const;

    // Cleared by the panel's filter for leaves that do not match.
    bool m_bVisible = true;
    CValueDesc m_Desc;
    // The panel's cursor inside an array leaf.
    int m_nSelectedValueIndex = 0;

private:
    // A deque keeps element 0 in place while values are appended or dropped at
    // the back; every other change moves contents between slots.
    std::deque<CValue> m_Values;
};
