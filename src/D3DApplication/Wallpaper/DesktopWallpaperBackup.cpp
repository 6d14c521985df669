/*
 * Swaps the desktop's picture, style and background colour for the overlay's and later undoes it.
 * Save has to come first: it fills the members Restore works from, and Restore refuses to run
 * without it. Each part is undone on its own, and only while the system still reports the value
 * the overlay put there. Both directions write the style to the registry before they set the
 * picture, because the desktop takes up the new style when the picture is set.
 */
#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"

#include "Utils/Registry.h"

const char kDesktopSettingsKey[] = "Control Panel\\Desktop";
const char kWallpaperStyleValue[] = "WallpaperStyle";
const char kStretchedWallpaperStyle[] = "2";

namespace
{
bool ReadWallpaperStyle(std::string& style)
{
    // A missing or unreadable value gives false and an empty string; Save keeps that result so
    // that Restore can choose between writing the old style and deleting the value.
    style.clear();
    return SUCCEEDED(RegReadString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperStyleValue, style, false));
}

void WriteWallpaperStyle(const std::string& style)
{
    RegWriteString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperStyleValue, style, false);
}

void DeleteWallpaperStyle()
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopSettingsKey, 0, KEY_SET_VALUE, &hKey) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(hKey, kWallpaperStyleValue);
    RegFlushKey(hKey);
    RegCloseKey(hKey);
}

// Not written to the user's profile: the desktop watch compares the
// profile's wallpaper with the one saved at start, and must not take the
// player's own switch for a choice of the user.
void SetDesktopWallpaper(const std::string& path)
{
    SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()), SPIF_SENDCHANGE);
}
} // namespace

std::string GetDesktopWallpaperPath()
{
    char path[MAX_PATH] = {};
    if (!SystemParametersInfoA(SPI_GETDESKWALLPAPER, MAX_PATH, path, 0))
        return std::string();
    path[MAX_PATH - 1] = '\0';
    return path;
}

DesktopWallpaperBackup::DesktopWallpaperBackup(const std::string& overlayWallpaperPath)
    : m_bSaved(false), m_SavedBackgroundColor(0), m_strOverlayWallpaperPath(overlayWallpaperPath),
      m_bSavedStyleExisted(false), m_ColorKey(0), m_bManageBackgroundColor(false)
{
}

void DesktopWallpaperBackup::Save()
{
    // Stays false while the members are being replaced, so the flag is set only once all of them
    // are filled.
    m_bSaved = false;
    m_SavedBackgroundColor = GetSysColor(COLOR_BACKGROUND);
    m_bSavedStyleExisted = ReadWallpaperStyle(m_strSavedWallpaperStyle);
    m_strSavedWallpaperPath = GetDesktopWallpaperPath();
    m_bSaved = true;
}

void DesktopWallpaperBackup::ApplyOverlayWallpaper()
{
    WriteWallpaperStyle(kStretchedWallpaperStyle);
    SetDesktopWallpaper(m_strOverlayWallpaperPath);
    InvalidateRect(nullptr, nullptr, TRUE);
}

HRESULT DesktopWallpaperBackup::SetBackgroundColorKey(COLORREF colorKey)
{
    m_ColorKey = colorKey;
    const INT element = COLOR_BACKGROUND;
    return SetSysColors(1, &element, &colorKey) ? S_OK : E_FAIL;
}

HRESULT DesktopWallpaperBackup::Restore()
{
    if (!m_bSaved)
        return E_FAIL;

    std::string currentStyle;
    // With a saved style of "0" and a current "2", the "0" goes back; if the user has meanwhile
    // chosen "10", this is false and the "10" stays.
    const bool bStillStretched = ReadWallpaperStyle(currentStyle) && currentStyle == kStretchedWallpaperStyle;
    if (bStillStretched)
    {
        if (m_bSavedStyleExisted)
            WriteWallpaperStyle(m_strSavedWallpaperStyle);
        else
            DeleteWallpaperStyle();
    }

    const std::string currentWallpaper = GetDesktopWallpaperPath();
    if (currentWallpaper == m_strOverlayWallpaperPath)
        SetDesktopWallpaper(m_strSavedWallpaperPath);
    else if (bStillStretched)
        SetDesktopWallpaper(currentWallpaper); // shows it again in the restored style

    // A background colour that no longer equals the key was changed by someone else and is kept.
    if (m_bManageBackgroundColor && GetSysColor(COLOR_BACKGROUND) == m_ColorKey)
    {
        const INT element = COLOR_BACKGROUND;
        SetSysColors(1, &element, &m_SavedBackgroundColor);
    }
    return S_OK;
}
