// The Run value and the player's reload message of PlayerNotification.h.
#include "PlayerNotification.h"

#include "ProductNames.h"
#include "Utils/Registry.h"

// Windows runs the commands under this key at logon. The functions below use it under
// HKEY_CURRENT_USER, so the entry holds for the current user alone.
const char kRunKeyPath[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char kStartupValueName[] = "CorvantaAnimatedWallpaper";
// The text is the contract: programs that register the same string get the same message number.
const char kReloadMessageName[] = "CorvantaReloadRegInfoMessage";

namespace
{
const char kPlayerWindowClass[] = "Direct3D Window";
const char kIconListClass[] = "SysListView32";
const char kIconListParentClass[] = "SHELLDLL_DefView";
const int kClassNameLength = 1024;

bool HasClass(HWND hWnd, const char* pszClass)
{
    // Zeroed, so that a failed GetClassNameA leaves an empty name, which equals none of the
    // classes searched for.
    char szClass[kClassNameLength] = {};
    GetClassNameA(hWnd, szClass, kClassNameLength);
    return lstrcmpA(szClass, pszClass) == 0;
}

// The two findings of the search: the desktop's icon list and the player.
struct PlayerSearch
{
    HWND hIconList;
    HWND hPlayer;
};

BOOL CALLBACK CheckChildWindow(HWND hWnd, LPARAM lParam)
{
    PlayerSearch* pSearch = reinterpret_cast<PlayerSearch*>(lParam);
    if (HasClass(hWnd, kIconListClass))
    {
        HWND hParent = GetParent(hWnd);
        // A list view counts only directly inside this parent class, since other programs use list
        // views too.
        if (hParent != nullptr && HasClass(hParent, kIconListParentClass))
        {
            pSearch->hIconList = hWnd;
            // Returning FALSE ends the enumeration, which happens only once both windows are
            // known.
            return pSearch->hPlayer == nullptr;
        }
        return TRUE;
    }
    if (HasClass(hWnd, kPlayerWindowClass))
    {
        pSearch->hPlayer = hWnd;
        return pSearch->hIconList == nullptr;
    }
    return TRUE;
}

BOOL CALLBACK CheckTopLevelWindow(HWND hWnd, LPARAM lParam)
{
    PlayerSearch* pSearch = reinterpret_cast<PlayerSearch*>(lParam);
    if (HasClass(hWnd, kPlayerWindowClass))
    {
        pSearch->hPlayer = hWnd;
        return pSearch->hIconList == nullptr;
    }
    // This visits descendants at every depth, not just direct children. Its callback fills the
    // same record, so the outcome is read from there and not from the return value.
    EnumChildWindows(hWnd, CheckChildWindow, lParam);
    return !(pSearch->hIconList != nullptr && pSearch->hPlayer != nullptr);
}
} // namespace

std::string BuildStartupCommand()
{
    std::string folder;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, kAppPathValue, folder, true)) || folder.empty())
    {
        // The second source is tried when the first is missing or empty, starting from a cleared
        // string.
        folder.clear();
        if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, kUninstallKey, kInstallLocationValue, folder, true)))
            folder.clear();
    }
    if (folder.empty())
        return std::string();
    // The quotes keep a folder with spaces in one piece: D:\My Apps becomes "D:\My Apps\, the
    // player's file name, a closing quote and then /w.
    return "\"" + folder + "\\" + kPlayerFileName + "\" /w";
}

std::string ReadStartupValue()
{
    std::string stored;
    // A missing value and a failed read look alike to the caller: both give an empty string.
    if (FAILED(RegReadString(HKEY_CURRENT_USER, kRunKeyPath, kStartupValueName, stored, true)))
        stored.clear();
    return stored;
}

bool WriteStartupValue(const std::string& command)
{
    return SUCCEEDED(RegWriteString(HKEY_CURRENT_USER, kRunKeyPath, kStartupValueName, command, true));
}

HWND FindWallpaperPlayerWindow()
{
    PlayerSearch search = {nullptr, nullptr};
    // EnumWindows returns only after its last callback, so the local record outlives its use. The
    // icon list found only helps decide when to stop.
    EnumWindows(CheckTopLevelWindow, reinterpret_cast<LPARAM>(&search));
    return search.hPlayer;
}

void NotifyPlayerSettingsChanged()
{
    HWND hPlayer = FindWallpaperPlayerWindow();
    const UINT nMessage = RegisterWindowMessageA(kReloadMessageName);
    // Without a player the message goes to all top-level windows; a null handle would post it to
    // this thread's own queue instead. Posting does not wait for the message to be handled.
    PostMessageA(hPlayer != nullptr ? hPlayer : HWND_BROADCAST, nMessage, 0, 0);
}
