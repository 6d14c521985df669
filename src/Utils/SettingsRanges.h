// The ranges of a program's integer settings, and the check that keeps a
// settings tree inside them. The registry holds whatever a hand, a policy or
// a damaged disk put there; a value the program cannot use (out of its
// range, or not an integer at all) would otherwise reach the device, the
// sound or an array index. Such a value is replaced by its default and said
// once in the log.
#pragma once

#include <cstddef>
#include <set>
#include <string>

#include "Utils/SettingsTree.h"

struct SettingRange
{
    const char* pszName;
    int nMin;
    int nMax;
    // The name also stands for itself followed by a monitor number
    // ("ModeWidth1"). Such a numbered value out of range is dropped, so that
    // the unnumbered setting applies to that monitor.
    bool bPerMonitor;
};

class SettingsRangeCheck
{
public:
    SettingsRangeCheck(const SettingRange* pRanges, size_t nRanges);

    // Every top-level entry of the settings that a range names and that is not
    // an integer inside it takes the entry the defaults hold under its name
    // (none: it becomes undefined, which reads as missing). A value is logged
    // the first time this check meets it, not on every later reading.
    void Apply(SettingsTree& settings, const SettingsTree& defaults);

    // The range that covers the name; null when none does.
    const SettingRange* Find(const std::string& strName, bool& bNumbered) const;

private:
    const SettingRange* m_pRanges;
    size_t m_nRanges;
    std::set<std::string> m_Reported; // "name=stored text" already logged
};
