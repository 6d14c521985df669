/*
 * Holds the live numbers of one tuning entry and carries them between file, panel and program.
 * Assign takes over a description and a list of values, the stepping and list methods edit them,
 * and WriteValues and WriteOpenState print them in the syntax the line grammar reads. All values
 * share the leaf's one description, whose array flag decides how outline lines map to values. Slot
 * 0 must keep its address, so edits of the list add or drop slots at the back only.
 */
#include "Utils/TuningControl.h"

#include <algorithm>
#include <cmath>

#include "Utils/TuningNumber.h"

namespace
{
// Changes below this are float noise, not edits.
const float kModifiedThreshold = 1.1920929e-7f;

// A feature may write through its value pointer; whatever it left there, the
// file gets a number the loader reads back.
double Writable(float fValue)
{
    return static_cast<double>(FiniteTuningNumber(fValue));
}
}

int TuningControl::CLeaf::GetLineCount() const
{
    if (!IsVisible())
        return 0;
    // An open array of three values takes four lines: its own and one per value.
    if (m_Desc.m_bArray && m_bExpanded)
        return 1 + static_cast<int>(m_Values.size());
    return 1;
}

TuningControl::CLine TuningControl::CLeaf::GetLine(int nLine, const std::string& strKey)
{
    CLine line;
    line.pNode = this;
    line.nValueIndex = m_Desc.m_bArray ? nLine - 1 : 0;
    line.strKey = strKey;
    return line;
}

void TuningControl::CLeaf::WriteValues(FILE* pFile, const std::string& strKey) const
{
    // The loader reads a leading "#" as disabled, so a key the program did not ask for comes back
    // disabled.
    if (m_Desc.m_bDisabled || !GetFirstValue().m_bUsed)
        std::fputs("#", pFile);
    std::fputs(strKey.c_str(), pFile);
    if (m_Desc.m_bArray)
        std::fputs("[]", pFile);

    for (size_t i = 0; i < m_Values.size(); ++i)
        std::fprintf(pFile, i == 0 ? " %.10f" : "; %.10f", Writable(m_Values[i].m_fValue));

    if (m_Desc.m_nStepExponent != 0)
        std::fprintf(pFile, " %.10f",
                     static_cast<double>(std::pow(10.0f, static_cast<float>(m_Desc.m_nStepExponent))));

    // The comma is written even when one bound is missing, since the grammar needs it: a minimum
    // of 0 alone gives " <0.0000000000, >".
    if (m_Desc.m_bHasMinimum || m_Desc.m_bHasMaximum)
    {
        std::fputs(" <", pFile);
        if (m_Desc.m_bHasMinimum)
            std::fprintf(pFile, "%.10f", Writable(m_Desc.m_fMinimum));
        std::fputs(", ", pFile);
        if (m_Desc.m_bHasMaximum)
            std::fprintf(pFile, "%.10f", Writable(m_Desc.m_fMaximum));
        std::fputs(">", pFile);
    }

    switch (m_Desc.m_nType)
    {
    case CValueDesc::kTypeInt:
        std::fputs(" (int)", pFile);
        break;
    case CValueDesc::kTypeBool:
        std::fputs(" (bool)", pFile);
        break;
    default:
        if (m_Desc.m_nPrecisionExponent != CValueDesc::kDefaultPrecisionExponent)
            std::fprintf(pFile, " (%i)", m_Desc.m_nPrecisionExponent);
        break;
    }

    for (const ValueCandidate& candidate : m_Desc.m_Candidates)
        std::fprintf(pFile, " {%s = %f}", candidate.strName.c_str(), Writable(candidate.fValue));

    std::fputs("\n", pFile);
}

void TuningControl::CLeaf::WriteOpenState(FILE* pFile, const std::string& strKey) const
{
    if (m_Desc.m_bArray && m_bExpanded)
        std::fprintf(pFile, "%%%s[] \n", strKey.c_str());
}

void TuningControl::CLeaf::Assign(const CValueDesc& desc, const std::vector<float>& values)
{
    // The description has to be in place before the values are built, because the CValue
    // constructor searches its candidates with its precision.
    m_Desc = desc;
    m_Desc.NormalizeExponents();

    size_t nCount = std::max<size_t>(values.size(), 1);
    // Surplus slots go from the back and the rest are overwritten in place, which keeps pointers
    // to the first value good.
    while (m_Values.size() > nCount)
        m_Values.pop_back();
    for (size_t i = 0; i < nCount; ++i)
    {
        CValue value(i < values.size() ? values[i] : 0.0f, &m_Desc, true);
        if (i < m_Values.size())
            m_Values[i] = value;
        else
            m_Values.push_back(value);
    }
}

void TuningControl::CLeaf::ChangeStepExponent(int nDelta)
{
    m_Desc.m_nStepExponent += nDelta;
    m_Desc.NormalizeExponents();
}

void TuningControl::CLeaf::StepValue(int nIndex, int nCount)
{
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_Values.size())
        return;

    CValue& value = m_Values[nIndex];
    const int nCandidates = static_cast<int>(m_Desc.m_Candidates.size());
    if (value.m_bShowName && nCandidates > 0)
    {
        // The remainder can be negative: from candidate 0 of 3, a count of -1 gives -1, which
        // becomes 2. A value that matches no candidate starts at -1, so one step up lands on
        // candidate 0.
        int nNext = (value.FindCandidate() + nCount) % nCandidates;
        if (nNext < 0)
            nNext += nCandidates;
        value.SetValue(m_Desc.m_Candidates[nNext].fValue);
    }
    else
    {
        // With exponent -1 and a count of 5 the value grows by 0.5.
        float fStep = std::pow(10.0f, static_cast<float>(m_Desc.m_nStepExponent));
        value.SetValue(value.m_fValue + fStep * static_cast<float>(nCount));
    }
}

void TuningControl::CLeaf::InsertElement(int nIndex)
{
    // After index 0 of 1, 2, 3 the position is 1: the list grows to 1, 2, 3, 0 and the rotation
    // makes it 1, 0, 2, 3.
    size_t nPosition = static_cast<size_t>(std::max(nIndex + 1, 0));
    nPosition = std::min(nPosition, m_Values.size());

    CValue value(0.0f, &m_Desc, true);
    m_Values.push_back(value);
    // Bring the new last value to its place by moving contents, not slots.
    std::rotate(m_Values.begin() + nPosition, m_Values.end() - 1, m_Values.end());
}

void TuningControl::CLeaf::RemoveElement(int nIndex)
{
    if (m_Values.size() < 2 || nIndex < 0 || static_cast<size_t>(nIndex) >= m_Values.size())
        return;
    // Removing index 0 of 1, 2, 3 copies 2 and 3 one slot down and drops the last slot.
    std::move(m_Values.begin() + nIndex + 1, m_Values.end(), m_Values.begin() + nIndex);
    m_Values.pop_back();
}

bool TuningControl::CLeaf::HasModifiedValue() const
{
    for (const CValue& value : m_Values)
    {
        if (std::fabs(value.m_fValue - value.m_fLoadedValue) > kModifiedThreshold)
            return true;
    }
    return false;
}
