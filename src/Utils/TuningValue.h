// One value of a tuning leaf: the live value that features read through a
// pointer, the value it was loaded with, and the panel's editing state.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <string>

class TuningControl::CValue
{
public:
    // Magnitude above which a bool reads as true.
    static constexpr float kBoolEpsilon = 1e-10f;

    CValue(float fValue, const CValueDesc* pDesc, bool bNamesAllowed);

    // Sets the value clamped to the range (the maximum wins over a minimum above
    // it) and, for a bool, snapped to 0 or 1. A value that is not finite (a
    // step past the float's range, 39 typed digits) is refused: the value
    // stays as it was and the result is false.
    bool SetValue(float fValue);
    // Index of the first candidate within the precision, or -1.
    int FindCandidate() const;
    // Typed text, else the candidate name, else the value by type.
    std::string ToText() const;
    // Takes the typed text as a number. True only when the whole text was one
    // number that a float holds; the value is set whenever such a number
    // starts the text.
    bool CommitText();

    // Formats a number the way this leaf writes it ("%.10f", or "%i" for int).
    static std::string FormatByType(float fValue, int nType);

    // The value as it was loaded or created; editing never changes it.
    float m_fLoadedValue;
    // The live value; features keep its address.
    float m_fValue;
    // Set when the program asked for the key (only the first value counts).
    bool m_bUsed;
    // The leaf's description, shared by all its values.
    const CValueDesc* m_pDesc;
    // Show the name of the matching candidate in place of the number.
    bool m_bShowName;
    bool m_bNamesAllowed;
    // Characters typed on the panel and not yet committed.
    std::string m_strTypedText;
};
