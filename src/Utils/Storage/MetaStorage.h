// An ordered list of file sources: the first that opens a name wins. It
// remembers which source opened each file so that closing goes back there.
// It does not own its children.
#pragma once

#include <map>
#include <vector>

#include "Utils/Storage/IStorage.h"

namespace Storage
{

class CMetaStorage : public IStorage
{
public:
    CMetaStorage() = default;
    CMetaStorage(const CMetaStorage&) = delete;
    CMetaStorage& operator=(const CMetaStorage&) = delete;

    void AddStorage(IStorage* pStorage, bool bAtFront);
    // Closes the files still open from that source, then drops it; a source
    // that is not a child is left alone.
    void RemoveStorage(IStorage* pStorage);

    IStorageFile* OpenFile(const char* pszName) override;
    void CloseFile(IStorageFile* pFile) override;
    bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) override;
    int64_t GetFileTime(const char* pszName) override;

    const std::vector<IStorage*>& GetChildren() const { return m_Children; }

protected:
    std::vector<IStorage*> m_Children;
    std::map<IStorageFile*, IStorage*> m_Owners;
};

} // namespace Storage
