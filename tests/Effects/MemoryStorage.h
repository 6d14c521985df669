// A file source held in memory for the effect library's tests; a name may be
// listed without being openable, as a file that vanished or is locked.
#pragma once

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "Utils/Storage.h"

// Serves files out of strings, keeping the listing apart from the contents: FindFiles walks the
// names, while OpenFile looks only in the map, so a name can be found and still fail to open. Each
// successful open hands out a new File with its own copy of the text and position. It must go back
// through CloseFile, which deletes it and lowers the open count; the total of opens only grows.
class MemoryStorage : public Storage::IStorage
{
public:
    class File : public Storage::IStorageFile
    {
    public:
        explicit File(const std::string& strText) : m_strText(strText) {}
        uint32_t GetSize() override { return static_cast<uint32_t>(m_strText.size()); }
        int Read(void* pBuffer, uint32_t nLength) override
        {
            // All or nothing: with 10 bytes and the position at 8, a read of 4 copies nothing,
            // returns 0 and leaves the position at 8.
            if (m_nPosition + nLength > m_strText.size())
                return 0;
            m_strText.copy(static_cast<char*>(pBuffer), nLength, m_nPosition);
            m_nPosition += nLength;
            return 1;
        }
        uint32_t Tell() override { return m_nPosition; }
        void Seek(uint32_t nPosition) override { m_nPosition = nPosition; }
        const void* GetData(uint32_t) override { return m_strText.data() + m_nPosition; }
        void FreeData() override {}

    private:
        std::string m_strText;
        uint32_t m_nPosition = 0;
    };

    // Files in listing order.
    void Add(const std::string& strName, const std::string& strText)
    {
        m_Names.push_back(strName);
        m_Files[strName] = strText;
    }
    void AddUnopenable(const std::string& strName) { m_Names.push_back(strName); }

    Storage::IStorageFile* OpenFile(const char* pszName) override
    {
        auto it = m_Files.find(pszName);
        if (it == m_Files.end())
            return nullptr;
        ++m_nOpenFiles;
        ++m_nOpens;
        return new File(it->second);
    }
    void CloseFile(Storage::IStorageFile* pFile) override
    {
        if (!pFile)
            return;
        --m_nOpenFiles;
        delete pFile;
    }
    bool FindFiles(const char* pszPattern, std::vector<std::string>* pList) override
    {
        // The pattern is a regular expression that must match the whole name, ignoring case,
        // whereas OpenFile needs the exact spelling.
        const std::regex pattern(pszPattern, std::regex::ECMAScript | std::regex::icase);
        bool bFound = false;
        for (const std::string& strName : m_Names)
        {
            if (!std::regex_match(strName, pattern))
                continue;
            bFound = true;
            // Matches are appended, so entries already in the list stay.
            if (pList)
                pList->push_back(strName);
        }
        return bFound;
    }

    int m_nOpenFiles = 0;
    int m_nOpens = 0;

private:
    std::vector<std::string> m_Names;
    std::map<std::string, std::string> m_Files;
};
