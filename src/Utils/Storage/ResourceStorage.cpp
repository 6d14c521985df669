/*
 * Opens resources in place and searches their names. OpenFile finds, loads and locks a resource,
 * then hands it to a CResourceFile, which CloseFile deletes. FindFiles works on m_ResourceNames,
 * which two nested enumeration callbacks fill through the vector pointer passed in lParam.
 */
#include "Utils/Storage/ResourceStorage.h"

#include "Utils/Storage/NamePattern.h"
#include "Utils/Storage/ResourceFile.h"

namespace Storage
{

namespace
{

BOOL CALLBACK CollectResourceName(HMODULE, LPCSTR, LPSTR pszName, LONG_PTR lParam)
{
    std::vector<std::string>* pNames = reinterpret_cast<std::vector<std::string>*>(lParam);
    // An integer identifier is held in the pointer value itself and must not be read as a string;
    // 101 is stored as "101".
    if (IS_INTRESOURCE(pszName))
        pNames->push_back(std::to_string(static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(pszName))));
    else
        pNames->push_back(pszName);
    // TRUE keeps the enumeration going; FALSE would end it after the first name.
    return TRUE;
}

BOOL CALLBACK CollectResourceType(HMODULE hModule, LPSTR pszType, LONG_PTR lParam)
{
    EnumResourceNamesA(hModule, pszType, CollectResourceName, lParam);
    return TRUE;
}

} // namespace

CResourceStorage::CResourceStorage(HMODULE hModule) : m_hModule(hModule)
{
}

IStorageFile* CResourceStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    HRSRC hInfo = FindResourceA(m_hModule, pszName, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (!hInfo)
        return nullptr;
    HGLOBAL hResource = LoadResource(m_hModule, hInfo);
    if (!hResource)
        return nullptr;
    const void* pData = LockResource(hResource);
    if (!pData)
    {
        FreeResource(hResource);
        return nullptr;
    }
    return new CResourceFile(pData, SizeofResource(m_hModule, hInfo), hResource);
}

void CResourceStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

void CResourceStorage::CacheResourceNames()
{
    EnumResourceTypesA(m_hModule, CollectResourceType, reinterpret_cast<LONG_PTR>(&m_ResourceNames));
}

bool CResourceStorage::FindFiles(const char* pszPattern, std::vector<std::string>* pList)
{
    CNamePattern pattern(pszPattern);
    if (!pattern.IsValid())
        return false;
    // An empty cache counts as not yet filled, so a module that yields no names is enumerated
    // again on each search.
    if (m_ResourceNames.empty())
        CacheResourceNames();
    bool bFound = false;
    for (const std::string& strName : m_ResourceNames)
    {
        if (!pattern.Matches(strName))
            continue;
        // Without a list, one match settles the answer.
        if (!pList)
            return true;
        pList->push_back(strName);
        bFound = true;
    }
    return bFound;
}

} // namespace Storage
