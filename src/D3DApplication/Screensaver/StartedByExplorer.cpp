/*
 * Decides from one snapshot of the running processes whether this process's parent is
 * explorer.exe. Two facts are needed, this process's parent id and the shell's process id, and
 * they may turn up in either order. The first one found is remembered, and the comparison is made
 * when the other appears. If the snapshot fails or either fact is missing, the answer is false.
 */
#include "D3DApplication/Screensaver/StartedByExplorer.h"

#include <windows.h>
#include <tlhelp32.h>

namespace
{
const char kExplorerName[] = "explorer.exe";
}

bool IsStartedByExplorer()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return false;
    const DWORD dwSelf = GetCurrentProcessId();
    // The walk may meet the shell before or after this process.
    bool bHaveParent = false;
    DWORD dwParent = 0;
    bool bHaveExplorer = false;
    DWORD dwExplorer = 0;
    bool bResult = false;
    bool bDone = false;

    PROCESSENTRY32 entry = {};
    // Process32First fails unless the structure's size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32First(hSnapshot, &entry); bMore && !bDone; bMore = Process32Next(hSnapshot, &entry))
    {
        if (entry.th32ProcessID == dwSelf)
        {
            if (bHaveExplorer)
            {
                // With the shell met earlier as process 400, a parent id of 400 gives true and 512
                // gives false.
                bResult = entry.th32ParentProcessID == dwExplorer;
                bDone = true;
            }
            else
            {
                dwParent = entry.th32ParentProcessID;
                bHaveParent = true;
            }
        }
        else if (lstrcmpiA(entry.szExeFile, kExplorerName) == 0)
        {
            if (bHaveParent)
            {
                bResult = entry.th32ProcessID == dwParent;
                bDone = true;
            }
            else
            {
                dwExplorer = entry.th32ProcessID;
                bHaveExplorer = true;
            }
        }
    }
    CloseHandle(hSnapshot);
    return bResult;
}
