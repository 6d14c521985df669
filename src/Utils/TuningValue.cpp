/*
 * Keeps one number within the rules of its leaf's description and converts it to and from panel
 * text. SetValue does the clamping for stepping and typing alike, and FindCandidate links the
 * number to a name. Typed text takes precedence in ToText until CommitText consumes it.
 */
#include "Utils/TuningControl.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "Utils/TuningNumber.h"

TuningControl::CValue::CValue(float fValue, const CValueDesc* pDesc, bool bNamesAllowed)
    : m_fLoadedValue(fValue),
      m_fValue(fValue),
      m_bUsed(false),
      m_pDesc(pDesc),
      m_bShowName(false),
      m_bNamesAllowed(bNamesAllowed)
{
    // FindCandidate reads the value and the description, so both must be set first.
    m_bShowName = bNamesAllowed && FindCandidate() >= 0;
}

bool TuningControl::CValue::SetValue(float fValue)
{
    if (!std::isfinite(fValue))
        return false;
    m_fValue = fValue;
    if (m_pDesc->m_bHasMinimum)
        m_fValue = std::max(m_pDesc->m_fMinimum, m_fValue);
    if (m_pDesc->m_bHasMaximum)
        m_fValue = std::min(m_pDesc->m_fMaximum, m_fValue);
    // Snapping comes after the clamping, so a bool set to 0.5 with no range becomes 1.
    if (m_pDesc->m_nType == CValueDesc::kTypeBool)
        m_fValue = std::fabs(m_fValue) > kBoolEpsilon ? 1.0f : 0.0f;
    return true;
}

int TuningControl::CValue::FindCandidate() const
{
    // The tolerance is half a unit of the precision: exponent -3 gives 0.0005, so 1.0004 matches a
    // candidate of 1 and 1.0006 does not.
    const double dTolerance = 0.5 * std::pow(10.0, m_pDesc->m_nPrecisionExponent);
    for (size_t i = 0; i < m_pDesc->m_Candidates.size(); ++i)
    {
        if (std::fabs(static_cast<double>(m_pDesc->m_Candidates[i].fValue) - m_fValue) < dTolerance)
            return static_cast<int>(i);
    }
    return -1;
}

std::string TuningControl::CValue::FormatByType(float fValue, int nType)
{
    char szText[64];
    // The cast drops the fraction, so 2.9 is shown as 2.
    if (nType == CValueDesc::kTypeInt)
        std::snprintf(szText, sizeof(szText), "%i", static_cast<int>(fValue));
    else if (nType == CValueDesc::kTypeBool)
        return std::fabs(fValue) > kBoolEpsilon ? "true" : "false";
    else
        std::snprintf(szText, sizeof(szText), "%.10f", static_cast<double>(fValue));
    return szText;
}

std::string TuningControl::CValue::ToText() const
{
    if (!m_strTypedText.empty())
        return m_strTypedText;
    if (m_bShowName)
    {
        int nCandidate = FindCandidate();
        return nCandidate >= 0 ? m_pDesc->m_Candidates[nCandidate].strName : "--Undefined--";
    }
    return FormatByType(m_fValue, m_pDesc->m_nType);
}

bool TuningControl::CValue::CommitText()
{
    if (m_strTypedText.empty())
        return false;

    // ParseTuningReal skips no blanks, so leading ones are passed over here.
    const char* pszText = m_strTypedText.c_str();
    while (*pszText != '\0' && std::isspace(static_cast<unsigned char>(*pszText)))
        ++pszText;

    double dNumber = 0.0;
    size_t nLength = ParseTuningReal(pszText, &dNumber);
    if (nLength > 0 && !SetValue(static_cast<float>(dNumber)))
        nLength = 0;
    // "1.5x" sets the value to 1.5 but returns false, because text is left after the number.
    bool bWhole = nLength > 0 && pszText[nLength] == '\0';

    // The text is dropped even when it held no number, so the panel shows the live value again, as
    // a number and not a name.
    m_strTypedText.clear();
    m_bShowName = false;
    return bWhole;
}
