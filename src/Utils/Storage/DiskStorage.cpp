/*
 * Maps names to files by putting m_strRoot in front of them, so SetRoot belongs before the other
 * calls. OpenFile wraps the stream in a CDiskFile, which CloseFile deletes.
 */
#include "Utils/Storage/DiskStorage.h"

#include <windows.h>

#include "Utils/Storage/DiskFile.h"
#include "Utils/Storage/NamePattern.h"

namespace Storage
{

namespace
{

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
const int64_t kFileTimeOfUnixEpoch = 116444736000000000LL;

} // namespace

void CDiskStorage::SetRoot(const std::string& strPath)
{
    m_strRoot = strPath;
    // The separator lets names be appended directly. An empty root stays empty, as a lone
    // backslash would mean the root of the drive.
    if (!m_strRoot.empty() && m_strRoot.back() != '\\')
        m_strRoot += '\\';
}

IStorageFile* CDiskStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    FILE* pStream = fopen((m_strRoot + pszName).c_str(), "rb");
    return pStream ? new CDiskFile(pStream) : nullptr;
}

void CDiskStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

bool CDiskStorage::FindFiles(const char* pszPattern, std::vector<std::string>* pList)
{
    WIN32_FIND_DATAA findData;
    // Lists every entry, because the pattern is a regular expression, not a wildcard; CNamePattern
    // filters the names below.
    HANDLE hFind = FindFirstFileA((m_strRoot + "*").c_str(), &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    if (pList)
    {
        CNamePattern pattern(pszPattern);
        do
        {
            if (pattern.Matches(findData.cFileName))
                pList->push_back(findData.cFileName);
        } while (FindNextFileA(hFind, &findData));
    }
    FindClose(hFind);
    return true;
}

int64_t CDiskStorage::GetFileTime(const char* pszName)
{
    if (!pszName)
        return 0;
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!GetFileAttributesExA((m_strRoot + pszName).c_str(), GetFileExInfoStandard, &attributes))
        return 0;
    int64_t nFileTime = (static_cast<int64_t>(attributes.ftLastWriteTime.dwHighDateTime) << 32) |
                        attributes.ftLastWriteTime.dwLowDateTime;
    // File times count 100-nanosecond ticks, 10000000 to the second: 116444736010000000 gives 1.
    return (nFileTime - kFileTimeOfUnixEpoch) / 10000000;
}

} // namespace Storage
