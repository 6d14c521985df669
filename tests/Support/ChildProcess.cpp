/*
 * Runs a program as a separate process and watches it from outside through its process handle, its
 * id and its windows. Start or Adopt fills m_Info, from which the other methods work, and Kill
 * ends the process, closes the handles and empties it again. Top-level windows are found by
 * EnumWindows with CheckTopLevel, which compares the owning process and the class name. The
 * methods that wait for a window repeat such a search through WaitFor until it succeeds or the
 * time is up.
 */
#include "Support/ChildProcess.h"

#include <tlhelp32.h>

#include "Support/TestFiles.h"

namespace
{
const char kPlayerWindowClass[] = "Direct3D Window";

// Carries the search terms through the single LPARAM of EnumWindows and brings the result back;
// hFound stays null when nothing matches.
struct WindowSearch
{
    DWORD dwProcessId;
    const char* pszClass;
    bool bVisibleOnly;
    HWND hFound;
};

BOOL CALLBACK CheckTopLevel(HWND hWnd, LPARAM lParam)
{
    WindowSearch* pSearch = reinterpret_cast<WindowSearch*>(lParam);
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hWnd, &dwOwner);
    char strClass[64] = {};
    GetClassNameA(hWnd, strClass, sizeof(strClass));
    if (dwOwner == pSearch->dwProcessId && std::string(strClass) == pSearch->pszClass &&
        (!pSearch->bVisibleOnly || IsWindowVisible(hWnd)))
    {
        pSearch->hFound = hWnd;
        // Ends the enumeration at the first match. EnumWindows then returns FALSE as well, so the
        // callers look at hFound and not at its result.
        return FALSE;
    }
    return TRUE;
}
} // namespace

bool ChildProcess::Start(const std::string& program, const std::string& arguments, DWORD dwCreationFlags)
{
    // The quotes keep a path with spaces together as the program's first argument.
    std::string commandLine = "\"" + program + "\"";
    if (!arguments.empty())
        commandLine += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    return CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, dwCreationFlags, nullptr,
                          nullptr, &startup, &m_Info) != FALSE;
}

bool ChildProcess::Adopt(DWORD dwProcessId)
{
    // Ends a process held so far and closes its handles before m_Info is overwritten.
    Kill();
    // The rights match the later calls: waiting, reading the exit code and terminating. No thread
    // handle is opened, so hThread stays null.
    m_Info.hProcess = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_TERMINATE, FALSE, dwProcessId);
    m_Info.dwProcessId = dwProcessId;
    return m_Info.hProcess != nullptr;
}

bool ChildProcess::IsRunning() const
{
    // A wait of zero only asks: a timeout means the process has not ended yet.
    return m_Info.hProcess != nullptr && WaitForSingleObject(m_Info.hProcess, 0) == WAIT_TIMEOUT;
}

bool ChildProcess::WaitForExit(DWORD dwMilliseconds, DWORD& dwExitCode) const
{
    if (m_Info.hProcess == nullptr || WaitForSingleObject(m_Info.hProcess, dwMilliseconds) != WAIT_OBJECT_0)
        return false;
    // Reached only after the process has ended; on a timeout dwExitCode is left as the caller set
    // it.
    GetExitCodeProcess(m_Info.hProcess, &dwExitCode);
    return true;
}

HWND ChildProcess::WaitForWindow(DWORD dwMilliseconds) const
{
    HWND hWnd = nullptr;
    WaitFor(dwMilliseconds, [&]() { return (hWnd = FindWindow()) != nullptr; });
    return hWnd;
}

HWND ChildProcess::FindWindow() const
{
    WindowSearch search = {m_Info.dwProcessId, kPlayerWindowClass, false, nullptr};
    EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

HWND ChildProcess::FindWindowUnder(HWND hParent) const
{
    // EnumWindows does not list child windows, so this walks the direct children of hParent, each
    // call going on after the previous match.
    for (HWND hWnd = FindWindowExA(hParent, nullptr, kPlayerWindowClass, nullptr); hWnd != nullptr;
         hWnd = FindWindowExA(hParent, hWnd, kPlayerWindowClass, nullptr))
    {
        if (IsOwn(hWnd))
            return hWnd;
    }
    return nullptr;
}

HWND ChildProcess::FindTopLevel(const char* pszClass) const
{
    WindowSearch search = {m_Info.dwProcessId, pszClass, true, nullptr};
    EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
    return search.hFound;
}

bool ChildProcess::DismissMessageBox(DWORD dwMilliseconds, std::string& caption, std::string& text) const
{
    HWND hBox = nullptr;
    if (!WaitFor(dwMilliseconds, [&]() { return (hBox = FindTopLevel("#32770")) != nullptr; }))
        return false;
    char buffer[2048] = {};
    GetWindowTextA(hBox, buffer, sizeof(buffer));
    caption = buffer;
    // Emptied so that a failed read gives an empty text and not the caption again.
    buffer[0] = '\0';
    GetDlgItemTextA(hBox, 0xFFFF, buffer, sizeof(buffer));
    text = buffer;
    // Posted so that the test does not wait for the other process to handle it.
    PostMessageA(hBox, WM_COMMAND, IDOK, 0);
    return true;
}

void ChildProcess::Suspend() const
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    // Thread32First fails unless the size is set beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry))
    {
        // A thread snapshot covers the whole system, whatever process id is passed, so other
        // processes' threads are skipped here.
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

void ChildProcess::Kill()
{
    if (m_Info.hProcess != nullptr)
    {
        if (IsRunning())
        {
            TerminateProcess(m_Info.hProcess, 255);
            // TerminateProcess returns before the process is gone, so this waits up to five
            // seconds for its end.
            WaitForSingleObject(m_Info.hProcess, 5000);
        }
        CloseHandle(m_Info.hProcess);
        if (m_Info.hThread != nullptr)
            CloseHandle(m_Info.hThread);
    }
    // With the handle null again, a second Kill, such as the destructor's, does nothing.
    m_Info = PROCESS_INFORMATION();
}

bool ChildProcess::IsOwn(HWND hWnd) const
{
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hWnd, &dwOwner);
    return dwOwner == m_Info.dwProcessId;
}
