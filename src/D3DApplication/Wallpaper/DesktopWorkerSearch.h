// The desktop window that lies behind the icon view, which the wallpaper
// window joins as a child when desktop composition is on.
#pragma once

#include <windows.h>

// The shell's desktop window ("Progman", titled "Program Manager"), or none.
HWND FindProgman();

// Asks the shell to draw the desktop behind the icons again (message 0x052C
// with 13 and 1); the window procedure sends it after hiding a stopped
// wallpaper.
void RefreshProgman();

// Asks the shell for its worker window behind the icons and returns it as
// the parent. bUseProgman (or a search that finds no worker within 5 s)
// makes the Progman window itself the parent, with bLayeredDesktopChild set;
// once set, that flag stays set. Without a shell the parent stays as it was.
// Sleeps between tries with the given multimedia timer resolution.
void FindDesktopWorkerW(bool bUseProgman, HWND& hWndDesktopParent, BYTE& bLayeredDesktopChild,
                        DWORD dwTimerResolution);
