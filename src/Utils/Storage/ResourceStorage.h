// The RT_RCDATA resources of a module as a file source.
#pragma once

#include <windows.h>

#include "Utils/Storage/IStorage.h"

namespace Storage
{

class CResourceStorage : public IStorage
{
public:
    // No module means the running program.
    explicit CResourceStorage(HMODULE hModule = nullptr);

    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    // Tests the names of every resource type of the module (enumerated once
    // and cached); integer identifiers are listed as decimal text.
    bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) override;

    HMODULE GetModule() const { return m_hModule; }

private:
    void CacheResourceNames();

    HMODULE m_hModule;
    std::vector<std::string> m_ResourceNames;
};

} // namespace Storage
