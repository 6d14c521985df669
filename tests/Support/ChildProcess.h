// A program (usually the real player) run by a test as a separate process:
// started with a command line or adopted by its id, watched from outside
// through its windows, and ended if the test left it running.
#pragma once

#include <string>

#include <windows.h>

class ChildProcess
{
public:
    ChildProcess() : m_Info() {}
    ~ChildProcess() { Kill(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The program's quoted path, then the arguments.
    bool Start(const std::string& program, const std::string& arguments, DWORD dwCreationFlags = 0);

    // Takes over a copy the program started itself.
    bool Adopt(DWORD dwProcessId);

    DWORD GetId() const { return m_Info.dwProcessId; }
    HANDLE GetHandle() const { return m_Info.hProcess; }

    bool IsRunning() const;

    // True with the exit code when the process ended in time.
    bool WaitForExit(DWORD dwMilliseconds, DWORD& dwExitCode) const;

    // The process's top-level "Direct3D Window", once it exists.
    HWND WaitForWindow(DWORD dwMilliseconds) const;
    HWND FindWindow() const;

    // The process's "Direct3D Window" among the children of a window.
    HWND FindWindowUnder(HWND hParent) const;

    // A visible top-level window of the process of the class ("#32770"
    // message box, "#32768" popup menu).
    HWND FindTopLevel(const char* pszClass) const;

    // Reads the message box the process shows, then presses OK. False when
    // no box came in time.
    bool DismissMessageBox(DWORD dwMilliseconds, std::string& caption, std::string& text) const;

    // Stops every thread: the process hangs as a whole.
    void Suspend() const;

    void Kill();

private:
    bool IsOwn(HWND hWnd) const;

    PROCESS_INFORMATION m_Info;
};
