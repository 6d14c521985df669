// A source of named files: the program's resources, a disk folder, or an
// ordered list of other sources.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Storage
{

class IStorageFile;

class IStorage
{
public:
    // None when this source has no file of that name.
    virtual IStorageFile* OpenFile(const char* pszName) = 0;
    // Releases a file that this source opened; none is ignored.
    virtual void CloseFile(IStorageFile* pFile) = 0;
    // Names that match the whole ECMAScript pattern (case-insensitive) are
    // appended to the list; without a list, only whether any matches.
    virtual bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) = 0;
    // Last modification in seconds since 1970-01-01 UTC, 0 when unknown.
    virtual int64_t GetFileTime(const char* pszName);
    virtual ~IStorage() = default;
};

} // namespace Storage
