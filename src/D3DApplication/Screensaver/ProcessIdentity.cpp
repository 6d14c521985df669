/*
 * Finds out which program a process runs, which company its version resource names and how it was
 * started. The path from GetProcessImagePath suits ReadProgramCompanyName, and the line from
 * ReadProcessCommandLine suits StripProgramPath, which leaves the arguments. Failures come back as
 * an empty string, or as false with the output untouched. Process handles stay the caller's and
 * are not closed here.
 */
#include "D3DApplication/Screensaver/ProcessIdentity.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <winternl.h>

namespace
{
typedef NTSTATUS(NTAPI* NtQueryInformationProcessFn)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
typedef BOOL(WINAPI* QueryFullProcessImageNameFn)(HANDLE, DWORD, LPSTR, PDWORD);

// Copies raw bytes from the other process, so T must be plain data; a partial read counts as
// failure.
template <class T>
bool ReadRemote(HANDLE hProcess, const void* pAddress, T& value)
{
    SIZE_T nRead = 0;
    return ReadProcessMemory(hProcess, pAddress, &value, sizeof(value), &nRead) && nRead == sizeof(value);
}
} // namespace

std::string GetProcessImagePath(HANDLE hProcess)
{
    char strPath[MAX_PATH] = {};
    // A null handle stands for the calling process itself.
    if (hProcess == nullptr)
        return GetModuleFileNameA(nullptr, strPath, MAX_PATH) != 0 ? std::string(strPath) : std::string();
    // Looked up at run time, so the program still loads on a Windows without this function; the
    // path is then empty.
    auto pfnQuery = reinterpret_cast<QueryFullProcessImageNameFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "QueryFullProcessImageNameA")));
    // Goes in as the buffer's size and comes back as the length without the terminating zero.
    DWORD dwLength = MAX_PATH;
    if (pfnQuery != nullptr && pfnQuery(hProcess, 0, strPath, &dwLength))
        return std::string(strPath, dwLength);
    return std::string();
}

std::string ReadProgramCompanyName(const std::string& path)
{
    DWORD dwHandle = 0;
    const DWORD dwSize = path.empty() ? 0 : GetFileVersionInfoSizeA(path.c_str(), &dwHandle);
    if (dwSize == 0)
        return std::string();
    std::vector<char> block(dwSize);
    if (!GetFileVersionInfoA(path.c_str(), 0, dwSize, block.data()))
        return std::string();
    void* pValue = nullptr;
    UINT nLength = 0;
    if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pValue, &nLength) || pValue == nullptr ||
        nLength < 2 * sizeof(WORD))
        return std::string();
    const WORD* pTranslation = static_cast<const WORD*>(pValue);
    char strKey[64];
    // Only the first language and code page pair is used: 0x0409 and 0x04b0 give
    // \StringFileInfo\040904b0\CompanyName.
    std::snprintf(strKey, sizeof(strKey), "\\StringFileInfo\\%04x%04x\\CompanyName", pTranslation[0],
                  pTranslation[1]);
    if (!VerQueryValueA(block.data(), strKey, &pValue, &nLength) || pValue == nullptr || nLength == 0)
        return std::string();
    // The length counts the terminating zero when there is one.
    const char* pszCompany = static_cast<const char*>(pValue);
    // pValue points into block, so the name must be copied before block goes.
    return std::string(pszCompany, strnlen(pszCompany, nLength));
}

bool ReadProcessCommandLine(HANDLE hProcess, std::string& commandLine)
{
    auto pfnQuery = reinterpret_cast<NtQueryInformationProcessFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    if (pfnQuery == nullptr)
        return false;
    PROCESS_BASIC_INFORMATION basic = {};
    ULONG nLength = 0;
    // An NTSTATUS of 0 is success. PebBaseAddress is an address in the other process and must not
    // be dereferenced here.
    if (pfnQuery(hProcess, ProcessBasicInformation, &basic, sizeof(basic), &nLength) != 0 ||
        basic.PebBaseAddress == nullptr)
        return false;

    // Both processes run this same program, so the layouts agree.
    PEB peb = {};
    RTL_USER_PROCESS_PARAMETERS parameters = {};
    // Each pointer found on the way is again an address over there, so every hop needs its own
    // remote read: block, parameters, then the text.
    if (!ReadRemote(hProcess, basic.PebBaseAddress, peb) || peb.ProcessParameters == nullptr ||
        !ReadRemote(hProcess, peb.ProcessParameters, parameters))
        return false;
    const UNICODE_STRING& text = parameters.CommandLine;
    if (text.Buffer == nullptr || text.Length == 0)
        return false;
    // Length counts bytes, not characters: 20 bytes are 10 characters, plus one zero element.
    std::vector<WCHAR> wide(text.Length / sizeof(WCHAR) + 1, 0);
    SIZE_T nRead = 0;
    if (!ReadProcessMemory(hProcess, text.Buffer, wide.data(), text.Length, &nRead) || nRead != text.Length)
        return false;

    const int nChars = static_cast<int>(text.Length / sizeof(WCHAR));
    // The first call measures and the second converts. As nChars is given, no terminating zero is
    // counted, and result has exactly the text's size.
    const int nBytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), nChars, nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(nBytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), nChars, &result[0], nBytes, nullptr, nullptr);
    commandLine = result;
    return true;
}

// Keeps the blank before the arguments: "C:\A b\p.exe" /s, with its quotes, gives " /s".
std::string StripProgramPath(const std::string& commandLine)
{
    size_t i = 0;
    while (i < commandLine.size() && commandLine[i] == ' ')
        ++i;
    if (i < commandLine.size() && commandLine[i] == '"')
    {
        const size_t closing = commandLine.find('"', i + 1);
        // A quote that is never closed takes the whole line as the path, so the result is empty.
        i = closing == std::string::npos ? commandLine.size() : closing + 1;
    }
    else
    {
        while (i < commandLine.size() && commandLine[i] != ' ' && commandLine[i] != '\t')
            ++i;
    }
    return commandLine.substr(i);
}
