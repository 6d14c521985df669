// Turns dotted keys into segments and finds their leaves below the root. It
// keeps one segment list that every call refills, so per-call splitting costs
// no allocation once the list has grown.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <string>

class TuningControl::CKeyResolver
{
public:
    explicit CKeyResolver(CBranch* pRoot) : m_pRoot(pRoot) {}

    // Splits at every "."; empty segments are names like any other, so the
    // empty key is one empty segment.
    const KeySegments& Split(const std::string& strKey);
    // The leaf of the key, or null; creates nothing.
    CLeaf* Find(const std::string& strKey);
    // The leaf of the key, created with value 0.0 and a default description
    // (with any missing branches) when absent.
    CLeaf& FindOrCreate(const std::string& strKey);

private:
    CBranch* m_pRoot;
    KeySegments m_Segments;
};
