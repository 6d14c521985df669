// The user's desktop wallpaper, wallpaper style and background colour, saved
// before the overlay wallpaper replaces them and put back afterwards. A
// change the user makes while the player runs is left in place.
#pragma once

#include <string>

#include <windows.h>

// Where Windows keeps the desktop's wallpaper settings (under HKEY_CURRENT_USER).
extern const char kDesktopSettingsKey[];
extern const char kWallpaperStyleValue[];
// "Stretched": the overlay picture covers the whole desktop.
extern const char kStretchedWallpaperStyle[];

class DesktopWallpaperBackup
{
public:
    // overlayWallpaperPath: the picture in the colour key shown while the
    // overlay runs.
    explicit DesktopWallpaperBackup(const std::string& overlayWallpaperPath);

    // Remembers the background colour, the wallpaper style and the wallpaper.
    void Save();
    // Stretches the overlay picture over the desktop and repaints everything.
    void ApplyOverlayWallpaper();
    // Makes the desktop background the overlay's colour key; E_FAIL when the
    // system refuses.
    HRESULT SetBackgroundColorKey(COLORREF colorKey);
    // Puts back what the overlay changed and the user did not change since;
    // E_FAIL when nothing was saved. Running it twice does no harm.
    HRESULT Restore();

    bool IsSaved() const { return m_bSaved; }
    // Whether the background colour is ours to set and restore.
    void SetManageBackgroundColor(bool bManage) { m_bManageBackgroundColor = bManage; }
    bool ManagesBackgroundColor() const { return m_bManageBackgroundColor; }
    COLORREF GetColorKey() const { return m_ColorKey; }
    const std::string& GetOverlayWallpaperPath() const { return m_strOverlayWallpaperPath; }

private:
    bool m_bSaved;
    COLORREF m_SavedBackgroundColor;
    std::string m_strSavedWallpaperPath;
    std::string m_strOverlayWallpaperPath;
    std::string m_strSavedWallpaperStyle;
    // A style that was not there before is removed again, not left empty.
    bool m_bSavedStyleExisted;
    COLORREF m_ColorKey;
    bool m_bManageBackgroundColor;
};

// The current desktop wallpaper path as the system reports it ("" when none).
std::string GetDesktopWallpaperPath();
