#include "Utils/Storage/MetaStorage.h"

#include <algorithm>
#include <mutex>

namespace Storage
{
namespace
{
// The scene's packs are opened and closed on a worker thread while the main
// thread opens its own files (the loading screen's picture): the list of
// sources and of open files is shared. One lock for every meta storage: they
// are few, and their calls short (a source may itself be a meta storage).
std::recursive_mutex& StorageLock()
{
    static std::recursive_mutex s_Lock;
    return s_Lock;
}
} // namespace

void CMetaStorage::AddStorage(IStorage* pStorage, bool bAtFront)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    if (!pStorage)
        return;
    if (bAtFront)
        m_Children.insert(m_Children.begin(), pStorage);
    else
        m_Children.push_back(pStorage);
}

void CMetaStorage::RemoveStorage(IStorage* pStorage)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    auto child = std::find(m_Children.begin(), m_Children.end(), pStorage);
    if (child == m_Children.end())
        return;
    for (auto owner = m_Owners.begin(); owner != m_Owners.end();)
    {
        if (owner->second == pStorage)
        {
            pStorage->CloseFile(owner->first);
            owner = m_Owners.erase(owner);
        }
        else
        {
            ++owner;
        }
    }
    m_Children.erase(child);
}

IStorageFile* CMetaStorage::OpenFile(const char* pszName)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    for (IStorage* pChild : m_Children)
    {
        if (IStorageFile* pFile = pChild->OpenFile(pszName))
        {
            m_Owners[pFile] = pChild;
            return pFile;
        }
    }
    return nullptr;
}

void CMetaStorage::CloseFile(IStorageFile* pFile)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    auto owner = m_Owners.find(pFile);
    if (owner == m_Owners.end())
        return;
    owner->second->CloseFile(pFile);
    m_Owners.erase(owner);
}

bool CMetaStorage::FindFiles(const char* pszPattern, std::vector<std::string>* pList)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    bool bAnyFound = false;
    for (IStorage* pChild : m_Children)
    {
        if (pChild->FindFiles(pszPattern, pList))
            bAnyFound = true;
    }
    return bAnyFound;
}

int64_t CMetaStorage::GetFileTime(const char* pszName)
{
    std::lock_guard<std::recursive_mutex> lock(StorageLock());
    for (IStorage* pChild : m_Children)
    {
        if (int64_t nTime = pChild->GetFileTime(pszName))
            return nTime;
    }
    return 0;
}

} // namespace Storage
