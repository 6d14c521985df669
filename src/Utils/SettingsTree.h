// The user's settings as a typed name/value tree, persisted in the registry:
// one REG_SZ value "<kind>: <value>" per entry, one subkey per subtree. Paths
// are names separated by "/".
#pragma once

#include <map>
#include <string>

#include <windows.h>

#include "Utils/KeyNotFound.h"
#include "Utils/SettingsEntry.h"

class SettingsTree
{
public:
    typedef std::map<std::string, SettingsEntry> EntryMap;

    // The registry view follows Is64BitWindows ().
    SettingsTree();
    SettingsTree(const SettingsTree& other) = default;
    SettingsTree& operator=(const SettingsTree& other) = default;

    // The entry at the path, creating missing subtrees and an undefined last
    // entry. Throws Node::KeyNotFound for a path through a non-subtree entry.
    SettingsEntry& GetNode(const std::string& strPath);
    // GetNode (first) unless that entry is undefined, else GetNode (second).
    SettingsEntry& GetNodeOr(const std::string& strPath, const std::string& strSecondPath);
    // Whether the path exists with an entry of that kind; creates nothing.
    bool Contains(const std::string& strPath, int nKind) const;

    // Loads the key over the tree: loaded values replace entries of the same
    // name, others keep theirs. False when the key (or a subkey) cannot be read.
    // Values that are not in the text form are ignored; malformed numbers and
    // names that run through a non-subtree entry are skipped with a warning.
    bool LoadFromRegistry(HKEY hRoot, const std::string& strKeyPath);

    // Writes the tree under the key (created when missing): every defined
    // entry, subtrees as subkeys, depth first in the order of names; values
    // the tree does not hold are left alone. False at the first failure, with
    // what was written before it kept (SettingsTreeSave.cpp).
    bool SaveToRegistry(HKEY hRoot, const std::string& strKeyPath) const;

    const EntryMap& GetEntries() const { return m_Entries; }
    bool Uses64BitView() const { return m_b64BitView; }
    void Clear() { m_Entries.clear(); }

private:
    void LoadValue(const std::string& strName, const char* pData, size_t nDataSize);

    EntryMap m_Entries;
    bool m_b64BitView;
};
