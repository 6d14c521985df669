// The real player (or the helper program) run as a separate process by a
// test: started with a command line, found by its "Direct3D Window", sent
// messages, watched through its log, and ended if the test left it running.
#pragma once

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

namespace PlayerFiles
{
// A path of the build machine as Wine shows it.
inline std::string FromBuildPath(const char* pszUnixPath)
{
    std::string path = std::string("Z:") + pszUnixPath;
    for (char& c : path)
    {
        if (c == '/')
            c = '\\';
    }
    return path;
}

inline std::string PlayerPath()
{
    return FromBuildPath(VELLUMAR_PLAYER_EXE);
}

inline std::string HelperPath()
{
    return FromBuildPath(VELLUMAR_PLAYER_TEST_HELPER_EXE);
}

inline std::string CurrentFolder()
{
    char strFolder[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, strFolder);
    return strFolder;
}

// The whole file, shared with a writer; empty when it cannot be read.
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

inline std::string PlayerLogPath()
{
    return CurrentFolder() + "\\Vellumar.log";
}

// Waits until the text shows up in the file.
inline bool WaitForFileText(const std::string& path, const std::string& text, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMilliseconds)
    {
        if (ReadWholeFile(path).find(text) != std::string::npos)
            return true;
        Sleep(50);
    }
    return false;
}
} // namespace PlayerFiles

class PlayerProcess
{
public:
    // The log line of the first frame: from then on input counts.
    static constexpr const char* kFirstFrameLogLine = "Total video memory used:";

    PlayerProcess() : m_Info() {}
    ~PlayerProcess() { Kill(); }
    PlayerProcess(const PlayerProcess&) = delete;
    PlayerProcess& operator=(const PlayerProcess&) = delete;

    // The player unless another program is given; arguments follow the
    // quoted program path.
    bool Start(const std::string& arguments, DWORD dwCreationFlags = 0, const std::string& program = std::string())
    {
        const std::string path = program.empty() ? PlayerFiles::PlayerPath() : program;
        std::string commandLine = "\"" + path + "\"";
        if (!arguments.empty())
            commandLine += " " + arguments;
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        return CreateProcessA(path.c_str(), &commandLine[0], nullptr, nullptr, FALSE, dwCreationFlags, nullptr,
                              nullptr, &startup, &m_Info) != FALSE;
    }

    DWORD GetId() const { return m_Info.dwProcessId; }
    HANDLE GetHandle() const { return m_Info.hProcess; }

    bool IsRunning() const
    {
        return m_Info.hProcess != nullptr && WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT;
    }

    // True with the exit code when the process ended in time.
    bool WaitForExit(DWORD dwMilliseconds, DWORD& dwExitCode) const
    {
        if (m_Info.hProcess == nullptr || WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
            return false;
        GetExitCodeProcess(m_Info.hProcess, &dwExitCode);
        return true;
    }

    // The player's "Direct3D Window", once it exists.
    HWND WaitForWindow(DWORD dwMilliseconds) const
    {
        const DWORD dwStart = GetTickCount();
        while (GetTickCount() - dwStart < dwMilliseconds)
        {
            HWND hWnd = FindWindow();
            if (hWnd != nullptr)
                return hWnd;
            Sleep(50);
        }
        return nullptr;
    }

    HWND FindWindow() const
    {
        WindowSearch search = {m_Info.dwProcessId, nullptr};
        EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
        return search.hFound;
    }

    // Stops every thread: the process hangs as a whole.
    void Suspend() const
    {
        HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
        THREADENTRY32 entry = {};
        entry.dwSize = sizeof(entry);
        for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry))
        {
            if (entry.th32OwnerProcessID != m_Info.dwProcessId)
                continue;
            HANDLE hThread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID);
            if (hThread != nullptr)
            {
                SuspendThread(hThread);
                CloseHandle(hThread);
            }
        }
        CloseHandle(hSnapshot);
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
            CloseHandle(m_Info.hThread);
        }
        m_Info = PROCESS_INFORMATION();
    }

private:
    struct WindowSearch
    {
        DWORD dwProcessId;
        HWND hFound;
    };

    static BOOL CALLBACK CheckWindow(HWND hWnd, LPARAM lParam)
    {
        WindowSearch* pSearch = reinterpret_cast<WindowSearch*>(lParam);
        DWORD dwOwner = 0;
        GetWindowThreadProcessId(hWnd, &dwOwner);
        char strClass[64] = {};
        GetClassNameA(hWnd, strClass, sizeof(strClass));
        if (dwOwner == pSearch->dwProcessId && std::string(strClass) == "Direct3D Window")
        {
            pSearch->hFound = hWnd;
            return FALSE;
        }
        return TRUE;
    }

    PROCESS_INFORMATION m_Info;
};
