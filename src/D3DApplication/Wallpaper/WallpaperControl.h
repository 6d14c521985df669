// Control of the running wallpaper from its tray icon: the icon and its
// menu, starting and stopping, restarting the player and the watch on the
// user's desktop wallpaper.
#pragma once

#include <string>

#include <windows.h>

#include "D3DApplication/Wallpaper/DesktopWallpaperWatch.h"
#include "D3DApplication/Wallpaper/TrayIcon.h"
#include "D3DApplication/Wallpaper/WallpaperHost.h"

// The notice shown when something outside the player stopped it.
extern const char* const kWallpaperStoppedNotice;
const float kWallpaperStoppedNoticeSeconds = 3.0f;

class WallpaperControl
{
public:
    explicit WallpaperControl(WallpaperHost& host);

    // Once the window and the device exist: adds the tray icon and starts
    // watching the desktop wallpaper.
    void SetUp(HINSTANCE hInstance);
    // The end of a wallpaper run: the tray icon goes.
    void RemoveTrayIcon() { m_TrayIcon.Remove(); }
    // Stops the desktop watch (closes its handles).
    void CloseWatch() { m_Watch.Close(); }

    // Messages of the application window: 0 when handled, -1 when the window
    // procedure goes on with its own handling.
    LRESULT OnTrayNotify(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    void StartWallpaper();
    void StopWallpaper();
    void RestartProgram();
    // True when the user chose another desktop wallpaper since the last check.
    bool CheckDesktopWallpaperChange() { return m_Watch.CheckChange(); }
    void ShowTrayNotification(const std::string& text, float seconds);

    UINT GetTaskbarCreatedMessage() const { return m_uTaskbarCreatedMessage; }
    HWND GetMenuWindow() const { return m_hMenuWindow; }
    const TrayIcon& GetTrayIcon() const { return m_TrayIcon; }
    const DesktopWallpaperWatch& GetWatch() const { return m_Watch; }

private:
    void UnmuteWhatStopMuted();

    WallpaperHost& m_Host;
    TrayIcon m_TrayIcon;
    UINT m_uTaskbarCreatedMessage;
    HWND m_hMenuWindow;
    DesktopWallpaperWatch m_Watch;
};
