// The reasons a playlist entry is skipped. The player reads the list through
// the ANSI code page, so a name written in UTF-8 with characters outside that
// page names no file; it is told apart from a file that is simply missing.
#include "Audio/MusicFileCheck.h"

#include <windows.h>

#include <vector>

#include "Utils/Log.h"

namespace
{
// Characters of a path shown in the log before it is cut.
const size_t kLoggedPathCharacters = 300;

bool ExistsAsUtf8Name(const std::string& strPath)
{
    bool bWide = false;
    for (const char c : strPath)
        bWide = bWide || (static_cast<unsigned char>(c) & 0x80) != 0;
    if (!bWide)
        return false;
    const int nLength = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strPath.c_str(), -1, nullptr, 0);
    if (nLength <= 0 || nLength > MAX_PATH)
        return false;
    std::vector<WCHAR> wide(static_cast<size_t>(nLength));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, strPath.c_str(), -1, wide.data(), nLength);
    return GetFileAttributesW(wide.data()) != INVALID_FILE_ATTRIBUTES;
}
} // namespace

std::string MusicFileProblem(const std::string& strPath)
{
    if (strPath.empty())
        return "the line is empty";
    if (strPath.size() >= MAX_PATH)
        return "the path is longer than Windows allows (" + std::to_string(strPath.size()) + " characters)";
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    if (!GetFileAttributesExA(strPath.c_str(), GetFileExInfoStandard, &data))
    {
        const DWORD dwError = GetLastError();
        if (ExistsAsUtf8Name(strPath))
            return "the name has characters outside the system's code page";
        if (dwError == ERROR_FILE_NOT_FOUND || dwError == ERROR_PATH_NOT_FOUND || dwError == ERROR_INVALID_NAME)
            return "no such file";
        return "the file cannot be reached (error " + std::to_string(dwError) + ")";
    }
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return "it is a folder";
    if (data.nFileSizeHigh == 0 && data.nFileSizeLow == 0)
        return "the file is empty";
    return std::string();
}

void LogSkippedMusic(const std::string& strPath, const std::string& strReason)
{
    std::string strShown = strPath;
    if (strShown.size() > kLoggedPathCharacters)
        strShown = strShown.substr(0, kLoggedPathCharacters) + "...";
    LogPrintf(&g_Log, "Music: skipped \"%s\": %s\n", strShown.c_str(),
              strReason.empty() ? "no such file" : strReason.c_str());
}
