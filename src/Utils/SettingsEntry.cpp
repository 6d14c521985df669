/*
 * Holds one value of a settings tree, tagged with its kind. Each constructor sets the tag and the
 * member that goes with it, and the getters test the tag first, so a request for another kind
 * yields zero, empty or null and converts nothing. The moves and the destructor are defined here
 * because deleting the owned subtree needs the complete SettingsTree type.
 */
#include "Utils/SettingsEntry.h"

#include "Utils/SettingsTree.h"

SettingsEntry::SettingsEntry() : m_fValue(0.0f), m_nValue(0), m_nKind(KIND_UNDEFINED)
{
}

SettingsEntry::SettingsEntry(int nValue) : m_fValue(0.0f), m_nValue(nValue), m_nKind(KIND_INT)
{
}

SettingsEntry::SettingsEntry(float fValue) : m_fValue(fValue), m_nValue(0), m_nKind(KIND_FLOAT)
{
}

// Without this overload a literal such as 0.5 would be ambiguous between int and float.
SettingsEntry::SettingsEntry(double dValue) : SettingsEntry(static_cast<float>(dValue))
{
}

SettingsEntry::SettingsEntry(const std::string& strValue)
    : m_fValue(0.0f), m_nValue(0), m_strValue(strValue), m_nKind(KIND_STRING)
{
}

SettingsEntry::SettingsEntry(const char* pszValue) : SettingsEntry(std::string(pszValue ? pszValue : ""))
{
}

SettingsEntry::SettingsEntry(std::unique_ptr<SettingsTree> pSubtree)
    : m_pSubtree(std::move(pSubtree)), m_fValue(0.0f), m_nValue(0), m_nKind(KIND_SUBTREE)
{
}

SettingsEntry::SettingsEntry(SettingsEntry&& other) noexcept = default;
SettingsEntry& SettingsEntry::operator=(SettingsEntry&& other) noexcept = default;
SettingsEntry::~SettingsEntry() = default;

SettingsEntry::SettingsEntry(const SettingsEntry& other)
    : m_pSubtree(other.m_pSubtree ? new SettingsTree(*other.m_pSubtree) : nullptr), m_fValue(other.m_fValue),
      m_nValue(other.m_nValue), m_strValue(other.m_strValue), m_nKind(other.m_nKind)
{
}

SettingsEntry& SettingsEntry::operator=(const SettingsEntry& other)
{
    // The copy is complete before the old value goes, so a failed allocation leaves this entry
    // unchanged, and the source may even lie inside this entry's own subtree.
    if (this != &other)
        *this = SettingsEntry(other);
    return *this;
}

int SettingsEntry::GetInt() const
{
    return m_nKind == KIND_INT ? m_nValue : 0;
}

float SettingsEntry::GetFloat() const
{
    return m_nKind == KIND_FLOAT ? m_fValue : 0.0f;
}

std::string SettingsEntry::GetString() const
{
    return m_nKind == KIND_STRING ? m_strValue : std::string();
}

SettingsTree* SettingsEntry::GetSubtree() const
{
    // The entry keeps ownership; the pointer dies with the entry or when another value is assigned
    // to it.
    return m_nKind == KIND_SUBTREE ? m_pSubtree.get() : nullptr;
}
