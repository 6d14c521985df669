// A copy of the player started in wallpaper mode from one of the test's
// folders ("composited" holds the stand-in window manager, "plain" nothing
// but the player), with what a test needs to watch it from outside: its
// window under the desktop, its message boxes and popup menus, its log.
#pragma once

#include <cstdio>
#include <string>

#include <windows.h>

namespace WallpaperFiles
{
const char kPlayerName[] = "Vellumar 3D Screensaver.exe";

inline std::string TestFolder()
{
    char module[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, module, MAX_PATH);
    std::string folder = module;
    return folder.substr(0, folder.find_last_of('\\'));
}

inline std::string PlayerPath(const std::string& folder) { return TestFolder() + "\\" + folder + "\\" + kPlayerName; }

// The whole file, shared with its writer; empty when it cannot be read.
inline std::string ReadWholeFile(const std::string& path)
{
    HANDLE hFile = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    if (hFile == INVALID_HANDLE_VALUE)
        return std::string();
    std::string text;
    char buffer[65536];
    DWORD dwRead = 0;
    while (ReadFile(hFile, buffer, sizeof(buffer), &dwRead, nullptr) && dwRead > 0)
        text.append(buffer, dwRead);
    CloseHandle(hFile);
    return text;
}
} // namespace WallpaperFiles

// Waits up to the time for the condition; true when it came.
template <class Condition> bool WaitFor(DWORD dwMilliseconds, Condition condition)
{
    const DWORD dwStart = GetTickCount();
    do
    {
        if (condition())
            return true;
        Sleep(50);
    } while (GetTickCount() - dwStart < dwMilliseconds);
    return condition();
}

class WallpaperPlayerProcess
{
public:
    WallpaperPlayerProcess() : m_Info() {}
    ~WallpaperPlayerProcess() { Kill(); }
    WallpaperPlayerProcess(const WallpaperPlayerProcess&) = delete;
    WallpaperPlayerProcess& operator=(const WallpaperPlayerProcess&) = delete;

    bool Start(const std::string& folder, const std::string& arguments = "/w")
    {
        const std::string path = WallpaperFiles::PlayerPath(folder);
        std::string commandLine = "\"" + path + "\" " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        return CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &m_Info) != FALSE;
    }

    // Takes over a copy the player started itself.
    bool Adopt(DWORD dwProcessId)
    {
        Kill();
        m_Info.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, dwProcessId);
        m_Info.dwProcessId = dwProcessId;
        return m_Info.hProcess != nullptr;
    }

    DWORD GetId() const { return m_Info.dwProcessId; }

    bool IsRunning() const
    {
        return m_Info.hProcess != nullptr && WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT;
    }

    bool WaitForExit(DWORD dwMilliseconds, DWORD& dwExitCode) const
    {
        if (m_Info.hProcess == nullptr || WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(m_Info.hProcess, &dwExitCode);
        return true;
    }

    // The player's window among the children of a desktop window.
    HWND FindWindowUnder(HWND hParent) const
    {
        for (HWND hWnd = FindWindowExA(hParent, nullptr, "Direct3D Window", nullptr); hWnd != nullptr;
             hWnd = FindWindowExA(hParent, hWnd, "Direct3D Window", nullptr))
        {
            if (IsOwn(hWnd))
                return hWnd;
        }
        return nullptr;
    }

    // A top-level window of the player of the class ("#32770" message box,
    // "#32768" popup menu), visible.
    HWND FindTopLevel(const char* pszClass) const
    {
        Search search = {this, pszClass, nullptr};
        EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
        return search.hFound;
    }

    // Reads the message box the player shows, then presses OK. False when no
    // box came in time.
    bool DismissMessageBox(DWORD dwMilliseconds, std::string& caption, std::string& text) const
    {
        HWND hBox = nullptr;
        if (!WaitFor(dwMilliseconds, [&]() { return (hBox = FindTopLevel("#32770")) != nullptr; }))
            return false;
        char buffer[2048] = {};
        GetWindowTextA(hBox, buffer, sizeof(buffer));
        caption = buffer;
        buffer[0] = '\0';
        GetDlgItemTextA(hBox, 0xFFFF, buffer, sizeof(buffer));
        text = buffer;
        PostMessageA(hBox, WM_COMMAND, IDOK, 0);
        return true;
    }

    void Kill()
    {
        if (m_Info.hProcess != nullptr)
        {
            if (IsRunning())
            {
                TerminateProcess(m_Info.hProcess, 255);
                WaitForSingleObject(m_Info.hProcess, 5000);
            }
            CloseHandle(m_Info.hProcess);
            if (m_Info.hThread != nullptr)
                CloseHandle(m_Info.hThread);
        }
        m_Info = PROCESS_INFORMATION();
    }

private:
    struct Search
    {
        const WallpaperPlayerProcess* pProcess;
        const char* pszClass;
        HWND hFound;
    };

    bool IsOwn(HWND hWnd) const
    {
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        return dwOwner == m_Info.dwProcessId;
    }

    static BOOL CALLBACK CheckTopLevel(HWND hWnd, LPARAM lParam)
    {
        Search* pSearch = reinterpret_cast<Search*>(lParam);
        char className[64] = {};
        GetClassNameA(hWnd, className, sizeof(className));
        if (pSearch->pProcess->IsOwn(hWnd) && IsWindowVisible(hWnd) && std::string(className) == pSearch->pszClass)
        {
            pSearch->hFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }

    PROCESS_INFORMATION m_Info;
};
