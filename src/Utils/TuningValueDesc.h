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
    // The editing steps run from 10^-10, the smallest that "%.10f" writes,
    // to 10^10, the largest power of ten a float holds exactly; every step
    // in between reads back as the exponent it was written from.
    static constexpr int kMinStepExponent = -10;
    static constexpr int kMaxStepExponent = 10;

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

    // Steps stay within their bounds, whole numbers never step below 1 and
    // bools never step at all.
    void NormalizeExponents()
    {
        if (m_nStepExponent < kMinStepExponent)
            m_nStepExponent = kMinStepExponent;
        if (m_nStepExponent > kMaxStepExponent)
            m_nStepExponent = kMaxStepExponent;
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
