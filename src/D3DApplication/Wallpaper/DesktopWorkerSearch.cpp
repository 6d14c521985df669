/*
 * Finds the window the wallpaper can be parented to by making the shell create its worker window
 * and then walking the top-level windows. The shell messages must go out before the search, since
 * they cause the worker to exist. The result is either that worker or Progman itself, depending on
 * the layered flag, the Windows version and whether the search succeeds.
 */
#include "D3DApplication/Wallpaper/DesktopWorkerSearch.h"

#include <mmsystem.h>

namespace
{
const char kProgmanClass[] = "Progman";
const char kProgmanTitle[] = "Program Manager";
const char kWorkerClass[] = "WorkerW";
const char kIconViewClass[] = "SHELLDLL_DefView";
// Makes the shell create its worker window behind the icons.
const UINT kSpawnWorkerMessage = 0x052C;
const WPARAM kSpawnWorkerCode = 13;
const DWORD kSearchMilliseconds = 5000;
const DWORD kSearchStepMilliseconds = 10;
const UINT kShellTimeoutMilliseconds = 1000;

// The raised timer resolution keeps a 10 ms sleep close to 10 ms instead of a full default timer
// tick. Begin and end must be given the same value.
void SleepWithResolution(DWORD dwMilliseconds, DWORD dwTimerResolution)
{
    timeBeginPeriod(dwTimerResolution);
    Sleep(dwMilliseconds);
    timeEndPeriod(dwTimerResolution);
}

// Windows 8 and later keep the worker window visible behind the icons.
bool IsWindows8OrLater()
{
    OSVERSIONINFOEXW version = {};
    version.dwOSVersionInfoSize = sizeof(version);
    version.dwMajorVersion = 6;
    version.dwMinorVersion = 2;
    version.wServicePackMajor = 0;
    ULONGLONG condition = 0;
    condition = VerSetConditionMask(condition, VER_MAJORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_MINORVERSION, VER_GREATER_EQUAL);
    condition = VerSetConditionMask(condition, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    // The minor version counts only when the major versions are equal: 6.1 fails, while 6.2 and
    // 10.0 pass.
    return VerifyVersionInfoW(&version, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, condition) !=
           FALSE;
}

// The top-level worker window that follows the one holding the icon view.
HWND WaitForWorkerBehindIcons(DWORD dwTimerResolution)
{
    const DWORD dwStart = GetTickCount();
    HWND hLast = nullptr;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x00000010
    // it gives 32 ms.
    while (GetTickCount() - dwStart < kSearchMilliseconds)
    {
        SleepWithResolution(kSearchStepMilliseconds, dwTimerResolution);
        // Each round moves one worker window further down the Z order; after the last one hLast is
        // null and the next round starts again at the top, which picks up windows created
        // meanwhile.
        hLast = FindWindowExA(nullptr, hLast, kWorkerClass, nullptr);
        if (hLast == nullptr || FindWindowExA(hLast, nullptr, kIconViewClass, nullptr) == nullptr)
            continue;
        HWND hFollowing = FindWindowExA(nullptr, hLast, kWorkerClass, nullptr);
        if (hFollowing != nullptr)
            return hFollowing;
    }
    return nullptr;
}
} // namespace

HWND FindProgman() { return FindWindowA(kProgmanClass, kProgmanTitle); }

void RefreshProgman()
{
    HWND hProgman = FindProgman();
    if (hProgman != nullptr)
        SendMessageA(hProgman, kSpawnWorkerMessage, kSpawnWorkerCode, 1);
}

void FindDesktopWorkerW(bool bUseProgman, HWND& hWndDesktopParent, BYTE& bLayeredDesktopChild,
                        DWORD dwTimerResolution)
{
    if (bUseProgman)
        bLayeredDesktopChild = 1;

    HWND hProgman = FindProgman();
    if (hProgman == nullptr)
        return;
    DWORD_PTR dwResult = 0;
    // The timeout keeps a hung shell from blocking the caller for more than about a second per
    // message. The results are not used; the search below shows whether a worker appeared.
    SendMessageTimeoutA(hProgman, kSpawnWorkerMessage, kSpawnWorkerCode, 0, SMTO_NORMAL, kShellTimeoutMilliseconds,
                        &dwResult);
    SendMessageTimeoutA(hProgman, kSpawnWorkerMessage, kSpawnWorkerCode, 1, SMTO_NORMAL, kShellTimeoutMilliseconds,
                        &dwResult);

    if (bLayeredDesktopChild)
    {
        hWndDesktopParent = hProgman;
        return;
    }

    HWND hWorker = WaitForWorkerBehindIcons(dwTimerResolution);
    if (hWorker != nullptr)
    {
        if (IsWindows8OrLater())
        {
            hWndDesktopParent = hWorker;
        }
        else
        {
            // Before Windows 8 the worker would cover the wallpaper drawn into Progman.
            ShowWindow(hWorker, SW_HIDE);
            hWndDesktopParent = hProgman;
        }
    }

    // Falls back to Progman only if the caller passed in no parent; one passed in is kept after a
    // failed search. The nested call sets the layered flag and returns before searching, so it
    // never nests deeper.
    if (hWndDesktopParent == nullptr && !bLayeredDesktopChild)
        FindDesktopWorkerW(true, hWndDesktopParent, bLayeredDesktopChild, dwTimerResolution);
}
