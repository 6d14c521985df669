/*
 * Finds and creates settings by slash-separated path, and fills the tree from a registry key.
 * GetNode and Contains take the first name off the path and recurse into that subtree with the
 * rest. Loading visits the subkeys first, each recursing into its own subtree, then hands the
 * values to LoadValue, which parses them and stores them through GetNode; a slash in a value name
 * therefore leads into a subtree. An unusable value is passed over, but a subkey that cannot be
 * opened ends the load with false, and what was loaded before it stays.
 */
#include "Utils/SettingsTree.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "Utils/Log.h"
#include "Utils/Registry.h"

namespace
{

// Registry names and data longer than this are not read.
const DWORD kRegistryBufferSize = 2048;
const size_t kKindPrefixLength = 3; // "<kind>: "

struct SplitPath
{
    std::string strHead;
    std::string strRest;
};

// "a/b/c" gives "a" and "b/c". A path without a slash has an empty rest, and so has "a/", which
// therefore names the same entry as "a".
SplitPath Split(const std::string& strPath)
{
    size_t nSlash = strPath.find('/');
    if (nSlash == std::string::npos)
        return {strPath, std::string()};
    return {strPath.substr(0, nSlash), strPath.substr(nSlash + 1)};
}

// The new tree works out its registry view in its own constructor and so agrees with its parent.
SettingsEntry MakeSubtreeEntry()
{
    return SettingsEntry(std::unique_ptr<SettingsTree>(new SettingsTree()));
}

} // namespace

SettingsTree::SettingsTree() : m_b64BitView(Is64BitWindows())
{
}

SettingsEntry& SettingsTree::GetNode(const std::string& strPath)
{
    SplitPath path = Split(strPath);
    auto entry = m_Entries.find(path.strHead);
    if (entry == m_Entries.end())
    {
        // The map creates an undefined entry here, so merely asking for a name adds it to the
        // tree.
        if (path.strRest.empty())
            return m_Entries[path.strHead];
        entry = m_Entries.emplace(path.strHead, MakeSubtreeEntry()).first;
        return entry->second.GetSubtree()->GetNode(path.strRest);
    }
    if (path.strRest.empty())
        return entry->second;
    SettingsTree* pSubtree = entry->second.GetSubtree();
    // Nothing has been created when this throws, since whatever lies below a newly made subtree is
    // new as well. The exception carries the path as seen from this level: if "b" is an int,
    // looking up "a/b/c" reports "b/c".
    if (!pSubtree)
        throw Node::KeyNotFound(strPath);
    return pSubtree->GetNode(path.strRest);
}

SettingsEntry& SettingsTree::GetNodeOr(const std::string& strPath, const std::string& strSecondPath)
{
    // A miss leaves an undefined entry under the first path, even when the second one supplies the
    // value.
    SettingsEntry& entry = GetNode(strPath);
    if (entry.GetKind() == SettingsEntry::KIND_UNDEFINED)
        return GetNode(strSecondPath);
    return entry;
}

bool SettingsTree::Contains(const std::string& strPath, int nKind) const
{
    SplitPath path = Split(strPath);
    auto entry = m_Entries.find(path.strHead);
    if (entry == m_Entries.end())
        return false;
    if (path.strRest.empty())
        return entry->second.GetKind() == nKind;
    const SettingsTree* pSubtree = entry->second.GetSubtree();
    return pSubtree && pSubtree->Contains(path.strRest, nKind);
}

bool SettingsTree::LoadFromRegistry(HKEY hRoot, const std::string& strKeyPath)
{
    HKEY hKey = nullptr;
    REGSAM access = m_b64BitView ? (KEY_READ | KEY_WOW64_64KEY) : KEY_READ;
    if (RegOpenKeyExA(hRoot, strKeyPath.c_str(), 0, access, &hKey) != ERROR_SUCCESS)
        return false;
    // The value loop runs by this count, so it can pass over a value it cannot read instead of
    // stopping there.
    DWORD dwValueCount = 0;
    if (RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &dwValueCount, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
    {
        RegCloseKey(hKey);
        return false;
    }

    // With the data buffer below, each level of subkeys takes about 4 KB of stack.
    char szName[kRegistryBufferSize];
    for (DWORD dwIndex = 0;; ++dwIndex)
    {
        // The call overwrites the size with the length of the name, so it must be reset for each
        // key.
        DWORD dwNameSize = kRegistryBufferSize;
        if (RegEnumKeyExA(hKey, dwIndex, szName, &dwNameSize, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        SettingsTree* pSubtree = nullptr;
        try
        {
            // An existing subtree is kept, so loaded values merge into it; an entry of another
            // kind gives way to an empty subtree.
            if (!Contains(szName, SettingsEntry::KIND_SUBTREE))
                GetNode(szName) = MakeSubtreeEntry();
            pSubtree = GetNode(szName).GetSubtree();
        }
        catch (const Node::KeyNotFound&)
        {
            LogPrintf(&g_Log, "Warning: Settings key \"%s\" lies under a value that is not a subtree, skipped\n", szName);
            continue;
        }
        if (!pSubtree->LoadFromRegistry(hKey, szName))
        {
            RegCloseKey(hKey);
            return false;
        }
    }

    // One byte more than the registry may fill, for the terminating zero.
    char szData[kRegistryBufferSize + 1];
    for (DWORD dwIndex = 0; dwIndex < dwValueCount; ++dwIndex)
    {
        DWORD dwNameSize = kRegistryBufferSize;
        DWORD dwDataSize = kRegistryBufferSize;
        DWORD dwType = 0;
        if (RegEnumValueA(hKey, dwIndex, szName, &dwNameSize, nullptr, &dwType, reinterpret_cast<BYTE*>(szData),
                          &dwDataSize) != ERROR_SUCCESS)
            continue;
        // The data may come without a zero, and LoadValue reads up to one. Full data of 2048 bytes
        // puts it in the extra last byte.
        szData[dwDataSize < kRegistryBufferSize ? dwDataSize : kRegistryBufferSize] = '\0';
        LoadValue(szName, szData, dwDataSize);
    }
    RegCloseKey(hKey);
    return true;
}

void SettingsTree::LoadValue(const std::string& strName, const char* pData, size_t nDataSize)
{
    // The length test must come first, as it keeps the prefix reads inside the data. "2: 101"
    // passes and gives kind 2.
    if (nDataSize < kKindPrefixLength || pData[1] != ':' || pData[2] != ' ')
        return;
    int nKind = pData[0] - '0';
    if (nKind != SettingsEntry::KIND_FLOAT && nKind != SettingsEntry::KIND_INT && nKind != SettingsEntry::KIND_STRING)
        return;

    // The value runs from the prefix to the first tab or the end of the text.
    std::string strText(pData + kKindPrefixLength);
    size_t nTab = strText.find('\t');
    if (nTab != std::string::npos)
        strText.resize(nTab);

    // A number that does not fit its kind (an integer past 32 bits, an
    // infinite or undefined float) is no more usable than a malformed one.
    SettingsEntry entry;
    bool bParsed = true;
    bool bFits = true;
    if (nKind == SettingsEntry::KIND_FLOAT)
    {
        float fValue = 0.0f;
        // Text after the number is ignored, so "1.5x" reads as 1.5. "inf" parses as well and is
        // caught by the finite test.
        bParsed = sscanf(strText.c_str(), "%f", &fValue) == 1;
        bFits = std::isfinite(fValue);
        entry = SettingsEntry(fValue);
    }
    else if (nKind == SettingsEntry::KIND_INT)
    {
        // The forms of "%i": decimal, 0x hexadecimal, 0 octal.
        const char* pszStart = strText.c_str();
        char* pszEnd = nullptr;
        // strtoll sets errno on overflow but does not clear it, so an old error would otherwise
        // reject a good value.
        errno = 0;
        // Wider than int so that the range can be tested: "3000000000" parses but does not fit.
        // "0x10" gives 16 and "010" gives 8; text without a number leaves the end pointer at the
        // start.
        const long long nValue = strtoll(pszStart, &pszEnd, 0);
        bParsed = pszEnd != pszStart;
        bFits = errno == 0 && nValue >= INT_MIN && nValue <= INT_MAX;
        entry = SettingsEntry(static_cast<int>(bFits ? nValue : 0));
    }
    else
    {
        entry = SettingsEntry(strText);
    }
    if (!bParsed)
    {
        LogPrintf(&g_Log, "Warning: Settings value \"%s\" is not a number (\"%s\"), skipped\n", strName.c_str(),
                  strText.c_str());
        return;
    }
    if (!bFits)
    {
        LogPrintf(&g_Log, "Warning: Settings value \"%s\" does not fit its kind (\"%s\"), skipped\n",
                  strName.c_str(), strText.c_str());
        return;
    }

    try
    {
        // Reached only by a usable value, so a rejected one neither creates a path nor disturbs
        // the entry already there.
        GetNode(strName) = std::move(entry);
    }
    catch (const Node::KeyNotFound&)
    {
        LogPrintf(&g_Log, "Warning: Settings value \"%s\" lies under a value that is not a subtree, skipped\n",
                  strName.c_str());
    }
}
