// The description shared by all values of one tuning leaf: type, range,
// editing step, candidate-matching precision, named candidates and flags.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <string>
#include <vector>

// One named value of a leaf ("{Low = 1}" in the tuning file).
struct TuningControl::ValueCandidate
{
    std::string strName;
    float fValue;
};

class TuningControl::CValueDesc
{
public:
    enum ValueType
    {
        kTypeFloat = 0,
        kTypeInt = 1,
        kTypeBool = 2,
    };

    static const int kDefaultPrecisionExponent = -5;

    // Editing step: 10 to this power.
    int m_nStepExponent = 0;
    // A value matches a candidate when closer than half of 10 to this power.
    int m_nPrecisionExponent = kDefaultPrecisionExponent;
    float m_fMaximum = 0.0f;
    bool m_bHasMaximum = false;
    float m_fMinimum = 0.0f;
    bool m_bHasMinimum = false;
    std::vector<ValueCandidate> m_Candidates;
    int m_nType = kTypeFloat;
    bool m_bArray = false;
    // Switched off ("#" in the file).
    bool m_bDisabled = false;

    // Whole numbers never step below 1 and bools never step at all.
    void NormalizeExponents()
    {
        if (m_nType == kTypeInt)
        {
            if (m_nStepExponent < 0)
                m_nStepExponent = 0;
            if (m_nPrecisionExponent < 0)
                m_nPrecisionExponent = 0;
        }
        else if (m_nType == kTypeBool)
        {
            m_nStepExponent = 0;
            m_nPrecisionExponent = 0;
        }
    }
};
