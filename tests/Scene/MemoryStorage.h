// A file source over byte strings held in memory, for tests that need files
// the disk cannot easily give: one whose reads fail past some offset (as on a
// damaged disk or a file cut short while open), one that changes between two
// opens, or a huge one whose bytes after a given head are all the same.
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
        : m_strData(std::move(strData)), m_nSize(static_cast<uint32_t>(m_strData.size())), m_nReadable(nReadableBytes)
    {
    }
    // nSize bytes: the head, then the fill byte up to the end.
    MemoryStorageFile(std::string strHead, uint32_t nSize, char fill)
        : m_strData(std::move(strHead)), m_nSize(nSize), m_nReadable(UINT_MAX), m_Fill(fill)
    {
    }

    uint32_t GetSize() override { return m_nSize; }

    // Delivers bytes only below the readable limit; a read reaching past it
    // copies what it can and reports failure, like a disk read that came back short.
    int Read(void* pBuffer, uint32_t nLength) override
    {
        uint64_t nEnd = static_cast<uint64_t>(m_nPosition) + nLength;
        uint32_t nLimit = std::min<uint32_t>(m_nReadable, GetSize());
        uint32_t nAvailable = m_nPosition < nLimit ? nLimit - m_nPosition : 0;
        uint32_t nCopied = std::min(nAvailable, nLength);
        uint32_t nHead = m_nPosition < m_strData.size() ? static_cast<uint32_t>(m_strData.size()) - m_nPosition : 0;
        nHead = std::min(nHead, nCopied);
        std::memcpy(pBuffer, m_strData.data() + m_nPosition, nHead);
        std::memset(static_cast<char*>(pBuffer) + nHead, m_Fill, nCopied - nHead);
        m_nPosition += nCopied;
        ++m_nReads;
        return nEnd <= nLimit ? 1 : 0;
    }
    uint32_t Tell() override { return m_nPosition; }
    void Seek(uint32_t nPosition) override { m_nPosition = nPosition; }
    const void* GetData(uint32_t) override { return nullptr; } // not used by the stream
    void FreeData() override {}

    int m_nReads = 0;

private:
    std::string m_strData;
    uint32_t m_nSize;
    uint32_t m_nReadable;
    char m_Fill = 0;
    uint32_t m_nPosition = 0;
};

class MemoryStorage : public Storage::IStorage
{
public:
    void Put(const std::string& strName, std::string strData, uint32_t nReadableBytes = UINT_MAX)
    {
        m_Files[strName] = Entry{std::move(strData), nReadableBytes, 0, 0};
    }
    void PutFilled(const std::string& strName, std::string strHead, uint32_t nSize, char fill)
    {
        m_Files[strName] = Entry{std::move(strHead), UINT_MAX, nSize, fill};
    }

    Storage::IStorageFile* OpenFile(const char* pszName) override
    {
        auto it = m_Files.find(pszName);
        if (it == m_Files.end())
            return nullptr;
        ++m_nOpen;
        const Entry& entry = it->second;
        if (entry.nFilledSize)
            return new MemoryStorageFile(entry.strData, entry.nFilledSize, entry.fill);
        return new MemoryStorageFile(entry.strData, entry.nReadable);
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
        uint32_t nFilledSize; // 0: the data is the whole file
        char fill;
    };
    std::map<std::string, Entry> m_Files;
};
