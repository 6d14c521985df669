// Notices when the user picks another desktop wallpaper while the wallpaper
// runs: the registry signals every change of the desktop key, and the
// wallpaper path tells whether the picture itself changed.
#pragma once

#include <string>

#include <windows.h>

class DesktopWallpaperWatch
{
public:
    DesktopWallpaperWatch();
    ~DesktopWallpaperWatch();

    // Remembers the user's wallpaper and starts watching the desktop key.
    void Start();
    // True once per change of the wallpaper path since the last call. A
    // change of another desktop value, or the same picture set again, is
    // not one.
    bool CheckChange();
    // Stops watching; the handles are closed.
    void Close();

    bool IsWatching() const { return m_hChangeEvent != nullptr; }
    const std::string& GetSavedWallpaperPath() const { return m_strSavedWallpaperPath; }

    DesktopWallpaperWatch(const DesktopWallpaperWatch&) = delete;
    DesktopWallpaperWatch& operator=(const DesktopWallpaperWatch&) = delete;

private:
    void Arm();

    std::string m_strSavedWallpaperPath;
    HANDLE m_hChangeEvent;
    HKEY m_hDesktopKey;
};

// The "WallPaper" value of the user's desktop key ("" when it cannot be read).
std::string ReadProfileWallpaperPath();
