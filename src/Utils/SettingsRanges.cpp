/*
 * Checks the top-level entries of a settings tree against a table of ranges and replaces those
 * that do not fit. Apply looks up each name with Find, picks a default or an undefined entry as
 * the replacement, and logs the change. The set of reported values lasts as long as the object, so
 * one check should serve repeated loads. The table is held by pointer and must outlive the check.
 */
#include "Utils/SettingsRanges.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "Utils/Log.h"

namespace
{
// The entry as the registry holds it ("2: 101"), for the log.
std::string StoredText(const SettingsEntry& entry)
{
    char buffer[64];
    switch (entry.GetKind())
    {
    case SettingsEntry::KIND_INT:
        std::snprintf(buffer, sizeof(buffer), "2: %i", entry.GetInt());
        return buffer;
    case SettingsEntry::KIND_FLOAT:
        std::snprintf(buffer, sizeof(buffer), "1: %g", static_cast<double>(entry.GetFloat()));
        return buffer;
    case SettingsEntry::KIND_STRING:
        return "3: " + entry.GetString();
    case SettingsEntry::KIND_SUBTREE:
        return "a subtree";
    default:
        return "none";
    }
}

bool IsMonitorNumber(const std::string& strText)
{
    if (strText.empty())
        return false;
    // Digits only: "ModeWidth1" leaves "1" and matches, while a suffix such as "Max" does not. The
    // cast is needed because isdigit is undefined for negative char values.
    for (char c : strText)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}
} // namespace

SettingsRangeCheck::SettingsRangeCheck(const SettingRange* pRanges, size_t nRanges)
    : m_pRanges(pRanges), m_nRanges(nRanges)
{
}

const SettingRange* SettingsRangeCheck::Find(const std::string& strName, bool& bNumbered) const
{
    // The first matching row wins, so a per-monitor row also claims its name plus digits ahead of
    // a later row with exactly that name. When nothing matches, bNumbered is left as it was.
    for (size_t i = 0; i < m_nRanges; ++i)
    {
        const SettingRange& range = m_pRanges[i];
        const std::string base = range.pszName;
        if (strName == base)
        {
            bNumbered = false;
            return &range;
        }
        if (range.bPerMonitor && strName.compare(0, base.size(), base) == 0 &&
            IsMonitorNumber(strName.substr(base.size())))
        {
            bNumbered = true;
            return &range;
        }
    }
    return nullptr;
}

void SettingsRangeCheck::Apply(SettingsTree& settings, const SettingsTree& defaults)
{
    std::vector<std::string> names;
    for (const auto& item : settings.GetEntries())
        names.push_back(item.first);
    for (const std::string& name : names)
    {
        bool bNumbered = false;
        const SettingRange* pRange = Find(name, bNumbered);
        if (pRange == nullptr)
            continue;
        // Names in the map hold no slash, so this finds the existing entry and creates nothing.
        SettingsEntry& entry = settings.GetNode(name);
        // Covers values dropped by an earlier pass, which are not reported again.
        if (!entry.IsDefined())
            continue;
        if (entry.GetKind() == SettingsEntry::KIND_INT && entry.GetInt() >= pRange->nMin &&
            entry.GetInt() <= pRange->nMax)
            continue;

        SettingsEntry replacement;
        const auto fallback = defaults.GetEntries().find(name);
        // A numbered name gets no default even if the defaults hold one, as that would hide the
        // unnumbered setting. A default is taken without a range check of its own, so it must
        // agree with the table.
        if (!bNumbered && fallback != defaults.GetEntries().end())
            replacement = fallback->second;
        const std::string stored = StoredText(entry);
        // The stored text is part of the key: "2: -5" and later "2: -6" under one name are logged
        // once each.
        if (m_Reported.insert(name + "=" + stored).second)
        {
            const std::string outcome = replacement.IsDefined()
                                            ? "its default (" + StoredText(replacement) + ") is used"
                                        : bNumbered ? "the setting for all monitors is used"
                                                    : "it is left unset";
            LogPrintf(&g_Log, "Warning: Settings value \"%s\" (%s) is not an integer of %i to %i: %s\n",
                      name.c_str(), stored.c_str(), pRange->nMin, pRange->nMax, outcome.c_str());
        }
        entry = replacement;
    }
}
