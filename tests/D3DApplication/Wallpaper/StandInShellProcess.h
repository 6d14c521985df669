// Runs the stand-in desktop shell (StandInShell.exe beside the test) for the
// length of a test and reads what it recorded.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

class StandInShellProcess
{
public:
    // mode: "workers" or "silent" (see StandInShell.cpp).
    explicit StandInShellProcess(const char* pszMode)
    {
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        static int s_nCount = 0;
        m_RecordPath = std::string(temp) + "shell_" + std::to_string(GetCurrentProcessId()) + "_" +
                       std::to_string(++s_nCount) + ".txt";
        DeleteFileA(m_RecordPath.c_str());
        std::string commandLine = "StandInShell.exe " + std::string(pszMode) + " \"" + m_RecordPath + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &m_Process))
            return;
        CloseHandle(m_Process.hThread);
        for (int i = 0; i < 500 && Progman() == nullptr; ++i)
            Sleep(10);
    }

    ~StandInShellProcess()
    {
        if (m_Process.hProcess == nullptr)
            return;
        HWND hProgman = Progman();
        if (hProgman != nullptr)
            PostMessageA(hProgman, WM_CLOSE, 0, 0);
        if (WaitForSingleObject(m_Process.hProcess, 5000) != WAIT_OBJECT_0)
            TerminateProcess(m_Process.hProcess, 1);
        CloseHandle(m_Process.hProcess);
        DeleteFileA(m_RecordPath.c_str());
    }

    bool IsRunning() const { return m_Process.hProcess != nullptr && Progman() != nullptr; }
    static HWND Progman() { return FindWindowA("Progman", "Program Manager"); }

    // The worker windows the shell made: the one holding the icon view and
    // the one behind it (none before a 0x052C request).
    HWND IconsWorker() const { return RecordedWorker(0); }
    HWND WorkerBehindIcons() const { return RecordedWorker(1); }

    // The 0x052C messages received, as "wParam lParam", oldest first.
    std::vector<std::string> SpawnMessages() const { return RecordedLines("0x052C "); }

    StandInShellProcess(const StandInShellProcess&) = delete;
    StandInShellProcess& operator=(const StandInShellProcess&) = delete;

private:
    // The recorded lines that start with the prefix, without it.
    std::vector<std::string> RecordedLines(const std::string& prefix) const
    {
        std::vector<std::string> lines;
        FILE* pFile = std::fopen(m_RecordPath.c_str(), "r");
        if (pFile == nullptr)
            return lines;
        char line[128];
        while (std::fgets(line, sizeof(line), pFile) != nullptr)
        {
            std::string text = line;
            if (text.compare(0, prefix.size(), prefix) == 0)
                lines.push_back(text.substr(prefix.size(), text.find('\n') - prefix.size()));
        }
        std::fclose(pFile);
        return lines;
    }

    HWND RecordedWorker(int index) const
    {
        const std::vector<std::string> lines = RecordedLines("workers ");
        if (lines.empty())
            return nullptr;
        unsigned long handles[2] = {};
        if (std::sscanf(lines.front().c_str(), "%lx %lx", &handles[0], &handles[1]) != 2)
            return nullptr;
        return static_cast<HWND>(ULongToHandle(handles[index]));
    }

    PROCESS_INFORMATION m_Process = {};
    std::string m_RecordPath;
};

// Windows 8 or later, by the version the system itself reports.
inline bool IsSystemWindows8OrLater()
{
    typedef LONG(WINAPI * RtlGetVersionFn)(OSVERSIONINFOW*);
    auto pfn = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    if (pfn == nullptr || pfn(&version) != 0)
        return false;
    return version.dwMajorVersion > 6 || (version.dwMajorVersion == 6 && version.dwMinorVersion >= 2);
}
