// One value of a settings tree: a subtree, a float, an int, a text, or
// undefined (what a lookup of a never-set name leaves behind).
#pragma once

#include <memory>
#include <string>

class SettingsTree;

class SettingsEntry
{
public:
    enum Kind
    {
        KIND_SUBTREE = 0,
        KIND_FLOAT = 1,
        KIND_INT = 2,
        KIND_STRING = 3,
        KIND_UNDEFINED = 4,
    };

    // Undefined entry.
    SettingsEntry();
    SettingsEntry(int nValue);
    SettingsEntry(float fValue);
    SettingsEntry(double dValue);
    SettingsEntry(const std::string& strValue);
    SettingsEntry(const char* pszValue);
    // Kind-0 entry owning the subtree.
    explicit SettingsEntry(std::unique_ptr<SettingsTree> pSubtree);

    SettingsEntry(SettingsEntry&& other) noexcept;
    SettingsEntry& operator=(SettingsEntry&& other) noexcept;
    // Copies a subtree deeply.
    SettingsEntry(const SettingsEntry& other);
    SettingsEntry& operator=(const SettingsEntry& other);
    ~SettingsEntry();

    int GetKind() const { return m_nKind; }
    bool IsDefined() const { return m_nKind != KIND_UNDEFINED; }
    // The value of an entry of that kind; 0 or empty for any other kind.
    int GetInt() const;
    float GetFloat() const;
    std::string GetString() const;
    SettingsTree* GetSubtree() const;

private:
    std::unique_ptr<SettingsTree> m_pSubtree;
    float m_fValue;
    int m_nValue;
    std::string m_strValue;
    int m_nKind;
};
