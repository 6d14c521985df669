/*
 * Win32 file helpers: path translation for Wine, folder lookups and whole-file reads.
 * WaitForFileText rereads the entire file on each check, so a file that does not exist yet just
 * counts as text not found.
 */
#include "Support/TestFiles.h"

namespace TestFiles
{
std::string FromBuildPath(const char* pszUnixPath)
{
    std::string path = std::string("Z:") + pszUnixPath;
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

std::string CurrentFolder()
{
    char strFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, strFolder);
    return strFolder;
}

std::string ProgramFolder()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    // The last backslash goes too: "Z:\t\a.exe" gives "Z:\t".
    return folder.substr(0, folder.find_last_of('\\'));
}

std::string ReadWholeFile(const std::string& path)
{
    // Without write sharing the open would fail while another process holds the file open for
    // writing.
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[65536];
    DWORD dwRead = 0;
    // A successful read of zero bytes marks the end of the file.
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
        text.append(buffer, dwRead);
    CloseHandle(hFile);
    return text;
}

bool WaitForFileText(const std::string& path, const std::string& text, DWORD dwMilliseconds)
{
    return WaitFor(dwMilliseconds, [&]() { return ReadWholeFile(path).find(text) != std::string::npos; });
}
} // namespace TestFiles
