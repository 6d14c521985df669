// The writer of the settings tree: the only place where the registry text
// form of a setting is made. Every leaf becomes one REG_SZ value
// "<kind>: <value>", every subtree one subkey; nothing is ever deleted, so
// values the tree does not hold keep their data.
//
// Texts are stored with their terminating zero, as the registry expects (our
// readers accept data with or without one). An empty text is stored too
// ("3: "), so that a cleared text setting reads back empty. A float that
// "%f" would not give back (a value below 0.0000005 becomes 0.000000) is
// written with nine significant digits, which the reader's "%f" also reads.
#include "Utils/SettingsTree.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{

// The first size of the formatting buffer; it grows for longer texts.
const size_t kFormatBufferSize = 2048;

// printf into a buffer that grows to fit the text.
template <typename... Args>
const char* FormatInto(std::vector<char>& buffer, const char* pszFormat, Args... args)
{
    int nLength = snprintf(buffer.data(), buffer.size(), pszFormat, args...);
    if (nLength < 0)
        return nullptr;
    if (static_cast<size_t>(nLength) >= buffer.size())
    {
        buffer.resize(static_cast<size_t>(nLength) + 1);
        snprintf(buffer.data(), buffer.size(), pszFormat, args...);
    }
    return buffer.data();
}

// "%f" unless that would not read back as the same float.
const char* FormatFloat(std::vector<char>& buffer, float fValue)
{
    FormatInto(buffer, "%u: %f", static_cast<unsigned>(SettingsEntry::KIND_FLOAT), static_cast<double>(fValue));
    if (strtof(buffer.data() + 3, nullptr) == fValue)
        return buffer.data();
    return FormatInto(buffer, "%u: %.9g", static_cast<unsigned>(SettingsEntry::KIND_FLOAT),
                      static_cast<double>(fValue));
}

} // namespace

bool SettingsTree::SaveToRegistry(HKEY hRoot, const std::string& strKeyPath) const
{
    // Creating a subtree's key needs the right to create subkeys here.
    REGSAM access = KEY_SET_VALUE | KEY_CREATE_SUB_KEY;
    if (m_b64BitView)
        access |= KEY_WOW64_64KEY;
    HKEY hKey = nullptr;
    if (RegCreateKeyExA(hRoot, strKeyPath.c_str(), 0, const_cast<char*>(""), REG_OPTION_NON_VOLATILE, access,
                        nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return false;

    std::vector<char> buffer(kFormatBufferSize);
    for (const auto& item : m_Entries)
    {
        const SettingsEntry& entry = item.second;
        const char* pszText = nullptr;
        switch (entry.GetKind())
        {
        case SettingsEntry::KIND_SUBTREE:
            if (!entry.GetSubtree()->SaveToRegistry(hKey, item.first))
            {
                RegCloseKey(hKey);
                return false;
            }
            continue;
        case SettingsEntry::KIND_FLOAT:
            pszText = FormatFloat(buffer, entry.GetFloat());
            break;
        case SettingsEntry::KIND_INT:
            pszText = FormatInto(buffer, "%u: %i", static_cast<unsigned>(SettingsEntry::KIND_INT), entry.GetInt());
            break;
        case SettingsEntry::KIND_STRING:
            pszText = FormatInto(buffer, "%u: %s", static_cast<unsigned>(SettingsEntry::KIND_STRING),
                                 entry.GetString().c_str());
            break;
        default: // never set: nothing to write
            continue;
        }
        if (!pszText ||
            RegSetValueExA(hKey, item.first.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(pszText),
                           static_cast<DWORD>(strlen(pszText) + 1)) != ERROR_SUCCESS)
        {
            RegCloseKey(hKey);
            return false;
        }
    }
    RegFlushKey(hKey);
    RegCloseKey(hKey);
    return true;
}
