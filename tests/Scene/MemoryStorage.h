// A file source over byte strings held in memory, for tests that need files
// the disk cannot easily give: one whose reads fail past some offset (as on a
// damaged disk or a file cut short while open), or one that changes between
// two opens.
#pragma once

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Utils/Storage.h"

class MemoryStorageFile : public Storage::IStorageFile
{
public:
    MemoryStorageFile(std::string strData, uint32_t nReadableBytes)
        : m_strData(std::move(strData)), m_nReadable(nReadableBytes)
    {
    }

    uint32_t GetSize() override { return static_cast<uint32_t>(m_strData.size()); }

    // Delivers bytes only below the readable limit; a read reaching past it
    // copies what it can and reports failure, like a disk read that came back short.
    int Read(void* pBuffer, uint32_t nLength) override
    {
        uint64_t nEnd = static_cast<uint64_t>(m_nPosition) + nLength;
        uint32_t nLimit = std::min<uint32_t>(m_nReadable, GetSize());
        uint32_t nAvailable = m_nPosition < nLimit ? nLimit - m_nPosition : 0;
        uint32_t nCopied = std::min(nAvailable, nLength);
        std::memcpy(pBuffer, m_strData.data() + m_nPosition, nCopied);
        m_nPosition += nCopied;
        ++m_nReads;
        return nEnd <= nLimit ? 1 : 0;
    }
    uint32_t Tell() override { return m_nPosition; }
    void Seek(uint32_t nPosition) override { m_nPosition = nPosition; }
    const void* GetData(uint32_t) override { return m_strData.data() + m_nPosition; }
    void FreeData() override {}

    int m_nReads = 0;

private:
    std::string m_strData;
    uint32_t m_nReadable;
    uint32_t m_nPosition = 0;
};

class MemoryStorage : public Storage::IStorage
{
public:
    void Put(const std::string& strName, std::string strData, uint32_t nReadableBytes = UINT_MAX)
    {
        m_Files[strName] = Entry{std::move(strData), nReadableBytes};
    }

    Storage::IStorageFile* OpenFile(const char* pszName) override
    {
        auto it = m_Files.find(pszName);
        if (it == m_Files.end())
            return nullptr;
        ++m_nOpen;
        return new MemoryStorageFile(it->second.strData, it->second.nReadable);
    }
    void CloseFile(Storage::IStorageFile* pFile) override
    {
        if (pFile)
            --m_nOpen;
        delete pFile;
    }
    bool FindFiles(const char*, std::vector<std::string>*) override { return false; }

    // Files opened and not yet closed.
    int m_nOpen = 0;

private:
    struct Entry
    {
        std::string strData;
        uint32_t nReadable;
    };
    std::map<std::string, Entry> m_Files;
};
