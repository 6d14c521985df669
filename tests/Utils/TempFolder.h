// A fresh folder under the temporary folder, removed with its files at the end.
#pragma once

#include <string>

#include <windows.h>

// Makes a uniquely named folder under the system's temporary folder for one test and takes it away
// again when the object goes out of scope. WriteFile and ReadFile work in binary mode, so line
// ends such as \r\n arrive unchanged. File builds a full path and does not create anything.
class CTempFolder
{
public:
    explicit CTempFolder(const char* pszPrefix)
    {
        char szTemp[MAX_PATH];
        GetTempPathA(MAX_PATH, szTemp);
        static int s_nCount = 0;
        // GetTempPathA's result ends in a backslash, so none is added. Prefix tuning_save_,
        // process 4711 and the second folder give tuning_save_4711_2.
        m_strPath = std::string(szTemp) + pszPrefix + std::to_string(GetCurrentProcessId()) + "_" +
                    std::to_string(++s_nCount);
        CreateDirectoryA(m_strPath.c_str(), nullptr);
    }

    ~CTempFolder()
    {
        WIN32_FIND_DATAA findData;
        HANDLE hFind = FindFirstFileA((m_strPath + "\\*").c_str(), &findData);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            do
            {
                // The call simply fails for . and .. and for subfolders; a folder that still holds
                // a subfolder is not removed below.
                DeleteFileA((m_strPath + "\\" + findData.cFileName).c_str());
            } while (FindNextFileA(hFind, &findData));
            FindClose(hFind);
        }
        RemoveDirectoryA(m_strPath.c_str());
    }

    const std::string& GetPath() const { return m_strPath; }
    std::string File(const std::string& strName) const { return m_strPath + "\\" + strName; }

    void WriteFile(const std::string& strName, const std::string& strContent) const
    {
        FILE* pFile = fopen(File(strName).c_str(), "wb");
        if (pFile)
        {
            fwrite(strContent.data(), 1, strContent.size(), pFile);
            fclose(pFile);
        }
    }

    // A file that cannot be opened reads as an empty text.
    std::string ReadFile(const std::string& strName) const
    {
        std::string strContent;
        FILE* pFile = fopen(File(strName).c_str(), "rb");
        if (pFile)
        {
            char buffer[4096];
            size_t nRead;
            while ((nRead = fread(buffer, 1, sizeof(buffer), pFile)) > 0)
                strContent.append(buffer, nRead);
            fclose(pFile);
        }
        return strContent;
    }

private:
    std::string m_strPath;
};
