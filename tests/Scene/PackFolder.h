// The test packs' folder in front of the main storage while it lives, so that
// a suite loads its packs by name as the player loads its own.
#pragma once

#include "Utils/Storage.h"

class PackFolder
{
public:
    explicit PackFolder(const char* pszRoot = "packs")
    {
        m_Disk.SetRoot(pszRoot);
        Storage::GetMainStorage()->AddStorage(&m_Disk, true);
    }
    ~PackFolder() { Storage::GetMainStorage()->RemoveStorage(&m_Disk); }
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;

private:
    Storage::CDiskStorage m_Disk;
};
