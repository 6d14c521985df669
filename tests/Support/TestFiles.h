// Files and folders as the tests under Wine see them, and the bounded wait
// every test uses in place of a fixed sleep.
#pragma once

#include <string>

#include <windows.h>

namespace TestFiles
{
// A path of the build machine as Wine shows it ("/a/b" becomes "Z:\a\b").
std::string FromBuildPath(const char* pszUnixPath);

std::string CurrentFolder();

// The folder of the test program itself.
std::string ProgramFolder();

// The whole file, shared with a writer; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Waits until the text shows up in the file.
bool WaitForFileText(const std::string& path, const std::string& text, DWORD dwMilliseconds);
} // namespace TestFiles

// Waits up to the time for the condition, checking it every 50 ms; true when
// it came.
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
