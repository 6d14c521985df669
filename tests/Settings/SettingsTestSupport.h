// What the tests of the real settings program share: processes of their
// own, the texts of another process's windows and the registry values they
// check.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>
#include <shellapi.h>

#include "Support/TempFolder.h"
#include "Support/TestFiles.h"

namespace SettingsTest
{
using namespace TestFiles;

const DWORD kPatience = 60000;

class Process
{
public:
    Process() : m_Info() {}
    ~Process()
    {
        if (m_Info.hProcess)
        {
            if (WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT)
            {
                TerminateProcess(m_Info.hProcess, 255);
                WaitForSingleObject(m_Info.hProcess, 5000);
            }
            CloseHandle(m_Info.hProcess);
            CloseHandle(m_Info.hThread);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Start(const std::string& program, const std::string& arguments, const std::string& folder = std::string())
    {
        std::string commandLine = "\"" + program + "\"" + (arguments.empty() ? "" : " " + arguments);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                              folder.empty() ? nullptr : folder.c_str(), &startup, &m_Info) != FALSE;
    }
    bool IsRunning() const { return WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT; }
    // The exit code, or -1 when it did not end in time.
    long WaitForExit(DWORD dwMilliseconds = kPatience) const
    {
        if (WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return -1;
        DWORD dwCode = 0;
        GetExitCodeProcess(m_Info.hProcess, &dwCode);
        return static_cast<long>(dwCode);
    }
    void Kill() const
    {
        TerminateProcess(m_Info.hProcess, 255);
        WaitForSingleObject(m_Info.hProcess, 5000);
    }
    // A visible top-level window of the process with that class, once there is one.
    HWND WaitForWindow(const char* pszClass) const
    {
        WindowSearch search = {m_Info.dwProcessId, pszClass, nullptr};
        WaitFor(kPatience, [&] {
            EnumWindows(&Process::CheckWindow, reinterpret_cast<LPARAM>(&search));
            return search.hFound != nullptr;
        });
        return search.hFound;
    }

private:
    struct WindowSearch
    {
        DWORD dwProcessId;
        const char* pszClass;
        HWND hFound;
    };

    static BOOL CALLBACK CheckWindow(HWND hWnd, LPARAM lParam)
    {
        WindowSearch* pSearch = reinterpret_cast<WindowSearch*>(lParam);
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        char szClass[64] = {};
        GetClassNameA(hWnd, szClass, sizeof(szClass));
        if (dwOwner != pSearch->dwProcessId || lstrcmpA(szClass, pSearch->pszClass) != 0 || !IsWindowVisible(hWnd))
            return TRUE;
        pSearch->hFound = hWnd;
        return FALSE;
    }

    PROCESS_INFORMATION m_Info;
};

inline std::string WindowText(HWND hWnd)
{
    char szText[1024] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

// The texts of a dialog's direct children of one class, in order.
inline std::vector<std::string> ChildTexts(HWND hDialog, const char* pszClass)
{
    std::vector<std::string> texts;
    for (HWND hChild = GetWindow(hDialog, GW_CHILD); hChild; hChild = GetWindow(hChild, GW_HWNDNEXT))
    {
        char szClass[64] = {};
        GetClassNameA(hChild, szClass, sizeof(szClass));
        if (lstrcmpiA(szClass, pszClass) == 0)
            texts.push_back(WindowText(hChild));
    }
    return texts;
}

inline void SetMachineText(const char* pszKey, const char* pszName, const std::string& text, bool bWithZero)
{
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    // The registry stores a zero that follows the data anyway: without one,
    // a byte that is not zero follows.
    const std::string buffer = bWithZero ? text + '\0' : text + '#';
    RegSetValueExA(hKey, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(buffer.data()),
                   static_cast<DWORD>(text.size() + (bWithZero ? 1 : 0)));
    RegCloseKey(hKey);
}

inline void DeleteMachineValue(const char* pszKey, const char* pszName)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
    {
        RegDeleteValueA(hKey, pszName);
        RegCloseKey(hKey);
    }
}

// The characters stored for a value, counted exactly (the wide query: the
// ANSI one adds a terminating zero that is not stored); false when missing.
inline bool ReadMachineRaw(const char* pszKey, const char* pszName, std::string& data)
{
    const std::string key(pszKey);
    const std::string name(pszName);
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, std::wstring(key.begin(), key.end()).c_str(), 0, KEY_QUERY_VALUE, &hKey) !=
        ERROR_SUCCESS)
        return false;
    wchar_t buffer[1024];
    DWORD dwSize = sizeof(buffer);
    LONG nResult = RegQueryValueExW(hKey, std::wstring(name.begin(), name.end()).c_str(), nullptr, nullptr,
                                    reinterpret_cast<BYTE*>(buffer), &dwSize);
    RegCloseKey(hKey);
    if (nResult != ERROR_SUCCESS)
        return false;
    data.clear();
    for (DWORD i = 0; i < dwSize / sizeof(wchar_t); ++i)
        data.push_back(static_cast<char>(buffer[i]));
    return true;
}

} // namespace SettingsTest
