// Keeps the user's desktop settings of the test prefix (wallpaper style,
// wallpaper, background colour) as they were before a test, and gives the
// test small picture files to set as wallpapers.
#pragma once

#include <cstdio>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>

#include "D3DApplication/Wallpaper/DesktopWallpaperBackup.h"
#include "Utils/Registry.h"

// Saves the desktop's style, wallpaper and background colour in SetUp and writes them back in
// TearDown, so derived tests can change the real settings in between. The static helpers set and
// read these settings directly, playing the part of the user, while Picture makes the files to use
// as wallpapers. A derived class that overrides SetUp or TearDown has to call these versions, or
// the settings are not put back.
class DesktopSettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Whether the value existed is kept apart from its text, because a missing value has to be
        // removed again rather than written as an empty one.
        m_bStyleExisted = SUCCEEDED(RegReadString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperStyleValue,
                                                  m_SavedStyle, false));
        m_SavedWallpaper = GetDesktopWallpaperPath();
        m_SavedColor = GetSysColor(COLOR_BACKGROUND);
        char temp[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, temp);
        // The process number keeps test processes that run at the same time out of each other's
        // files.
        m_Folder = std::string(temp) + "wallpaper_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(m_Folder.c_str(), nullptr);
    }

    void TearDown() override
    {
        if (m_bStyleExisted)
            SetStyle(m_SavedStyle.c_str());
        else
            SetStyle(nullptr);
        // The style is already back at this point, so the wallpaper change sent to the desktop
        // finds the style that belongs to it.
        SetUserWallpaper(m_SavedWallpaper);
        SetBackgroundColor(m_SavedColor);
    }

    // A 2 x 2 bitmap file of one colour in the test's folder.
    std::string Picture(const std::string& name, COLORREF color)
    {
        const std::string path = m_Folder + "\\" + name;
        BITMAPFILEHEADER file = {};
        BITMAPINFOHEADER info = {};
        const DWORD pixels[4] = {color, color, color, color};
        file.bfType = 0x4D42;
        // The pixels follow directly after both headers: 14 + 40 = 54 bytes, and with 4 pixels of
        // 4 bytes the file has 70. A row of two 32-bit pixels is 8 bytes long and needs no padding
        // to a multiple of four.
        file.bfOffBits = sizeof(file) + sizeof(info);
        file.bfSize = file.bfOffBits + sizeof(pixels);
        info.biSize = sizeof(info);
        info.biWidth = 2;
        info.biHeight = 2;
        info.biPlanes = 1;
        info.biBitCount = 32;
        FILE* pFile = std::fopen(path.c_str(), "wb");
        if (pFile != nullptr)
        {
            std::fwrite(&file, sizeof(file), 1, pFile);
            std::fwrite(&info, sizeof(info), 1, pFile);
            std::fwrite(pixels, sizeof(pixels), 1, pFile);
            std::fclose(pFile);
        }
        // The path comes back even if the file could not be written.
        return path;
    }

    // nullptr removes the value.
    static void SetStyle(const char* pszStyle)
    {
        if (pszStyle != nullptr)
        {
            RegWriteString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperStyleValue, pszStyle, false);
            return;
        }
        // Deleting is the one way to get the "missing" state; an empty text would still count as a
        // value.
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, kDesktopSettingsKey, 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
        {
            RegDeleteValueA(hKey, kWallpaperStyleValue);
            RegCloseKey(hKey);
        }
    }

    // "(none)" when the value is missing.
    static std::string GetStyle()
    {
        std::string style;
        if (FAILED(RegReadString(HKEY_CURRENT_USER, kDesktopSettingsKey, kWallpaperStyleValue, style, false)))
            return "(none)";
        return style;
    }

    // As the user's desktop settings would: kept in the profile too.
    static void SetUserWallpaper(const std::string& path)
    {
        SystemParametersInfoA(SPI_SETDESKWALLPAPER, 0, const_cast<char*>(path.c_str()),
                              SPIF_UPDATEINIFILE | SPIF_SENDCHANGE);
    }

    static void SetBackgroundColor(COLORREF color)
    {
        const INT element = COLOR_BACKGROUND;
        // Changes the colour for the current session without storing it in the registry.
        SetSysColors(1, &element, &color);
    }

    bool m_bStyleExisted = false;
    std::string m_SavedStyle;
    std::string m_SavedWallpaper;
    COLORREF m_SavedColor = 0;
    std::string m_Folder;
};
