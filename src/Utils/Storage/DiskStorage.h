// A disk folder as a file source.
#pragma once

#include "Utils/Storage/IStorage.h"

namespace Storage
{

class CDiskStorage : public IStorage
{
public:
    CDiskStorage() = default;

    // Stores the folder, with a trailing backslash added when missing.
    void SetRoot(const std::string& strPath);
    const std::string& GetRoot() const { return m_strRoot; }

    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    // True when the folder could be listed, whether or not a name matched.
    bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) override;
    // The name is resolved against the root folder.
    int64_t GetFileTime(const char* pszName) override;

private:
    std::string m_strRoot;
};

} // namespace Storage
