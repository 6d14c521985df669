// A folder of its own under the temporary folder for a test, with blanks in
// its name as a user's folders have them, removed with everything in it at
// the end.
#pragma once

#include <string>

#include <windows.h>
#include <shellapi.h>

class TempFolder
{
public:
    explicit TempFolder(const std::string& name)
    {
        static int s_nCount = 0;
        char szTemp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, szTemp);
        m_strPath = std::string(szTemp) + name + " " + std::to_string(GetCurrentProcessId()) + "-" +
                    std::to_string(++s_nCount);
        CreateDirectoryA(m_strPath.c_str(), nullptr);
    }
    ~TempFolder()
    {
        std::string from = m_strPath + std::string(2, '\0');
        SHFILEOPSTRUCTA operation = {};
        operation.wFunc = FO_DELETE;
        operation.pFrom = from.c_str();
        operation.fFlags = FOF_NOCONFIRMATION | FOF_NOERRORUI | FOF_SILENT;
        SHFileOperationA(&operation);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& Path() const { return m_strPath; }
    std::string operator/(const std::string& name) const { return m_strPath + "\\" + name; }

private:
    std::string m_strPath;
};
