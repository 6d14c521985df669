// The user's settings: the settings tree filled with the defaults and then
// the registry key the settings program writes, each kept inside its range,
// the integer reading rule, and the language of the player's texts.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "Utils/Localization.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"

namespace
{
struct DefaultSetting
{
    const char* pszName;
    int nValue;
};

// Assigned in this order; the product class adds its own afterwards.
const DefaultSetting kBaseDefaults[] = {
    {"EnableMultiMonitorMode", 1}, // one device over all monitors
    {"ShowBlackScreens", 1},       // monitors left out stay black
    {"ShowFPS", 0},
    {"GammaControl", 50},            // 50: the display's own gamma
    {"DisableOnMouseActivate", 1},   // moving the mouse does not end the run
    {"SoundsVolumePercentage", 100},
    {"MusicVolumePercentage", 100},
    {"DisableSound", 0},
    {"DisableMusic", 0},
    {"MonitorAspectRatio", 4}, // the display mode's own ratio
    {"WidescreenMode", 0},     // the settings program's
    {"HighQualityTextures", 1},
};

const int kBiggestInt = 0x7FFFFFFF;

// What each integer setting the player reads may hold; anything else is
// replaced by the default when the settings are read.
const SettingRange kSettingRanges[] = {
    {"EnableMultiMonitorMode", 0, 1, false},
    {"ShowBlackScreens", 0, 1, false},
    {"CurMonitor", 0, kMaxAdapters - 1, false}, // an index into the adapter table
    {"ShowFPS", 0, 1, false},
    {"GammaControl", 0, 100, false},
    {"DisableOnMouseActivate", 0, 1, false},
    {"SoundsVolumePercentage", 0, 100, false},
    {"MusicVolumePercentage", 0, 100, false},
    {"DisableSound", 0, 1, false},
    {"DisableMusic", 0, 1, false},
    {"MonitorAspectRatio", 0, 5, false},
    {"WidescreenMode", 0, 1, false},
    {"HighQualityTextures", 0, 1, false},
    {"GraphicsQuality", 0, 4, false},
    {"UseDesktopRes", 0, 1, true},
    // Direct3D 9 surfaces are at most 16384 pixels wide and high.
    {"ModeWidth", 0, 16384, true},
    {"ModeHeight", 0, 16384, true},
    // Display formats are small numbers (no FOURCC format is one).
    {"ModeFormat", 0, 255, true},
    // Every level from 3 up asks for eight samples, the most there is; the
    // device then grants what it supports.
    {"AntialisingLevel", 0, kBiggestInt, false},
    {"EnableAntialiasing", 0, 1, false},
    // Limited to what the device reports when the device is made.
    {"AntialiasingQualityLevel", 0, kBiggestInt, false},
    {"DisableMonitorSleep", 0, 1, false},
    {"DisableAnisotropicFiltering", 0, 1, false},
    {"SoundsInWallpaper", 0, 1, false},
    {"MusicInWallpaper", 0, 1, false},
    {"UsePlaylist", 0, 1, false},
};

struct LanguageOfValue
{
    const char* pszStoredText; // the settings tree's text form of a string
    const char* pszLanguage;
};

const LanguageOfValue kLanguages[] = {
    {"3: de", "de"},
    {"3: fr", "fr"},
    {"3: ru", "ru"},
};
const char kDefaultLanguage[] = "en";
const char kPlayerTextBlock[] = "Screensaver";
} // namespace

HRESULT CScreensaverApp::ReadSettings()
{
    LogPrintf(&g_Log, "Reading m_Settings\n");
    SetDefaultSettings();
    const SettingsTree defaults = m_Settings;
    if (m_Settings.Contains("GraphicsQuality", SettingsEntry::KIND_INT))
        LogPrintf(&g_Log, "Autodetected graphics quality: %i\n", GetIntSetting("GraphicsQuality"));
    if (!m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, GetProductKey()))
        LogPrintf(&g_Log, "Warning: Can't load m_Settings!\n");
    m_SettingsRangeCheck.Apply(m_Settings, defaults);
    return S_OK;
}

SettingsRangeCheck CScreensaverApp::PlayerSettingsRangeCheck()
{
    return SettingsRangeCheck(kSettingRanges, sizeof(kSettingRanges) / sizeof(kSettingRanges[0]));
}

void CScreensaverApp::SetDefaultSettings()
{
    for (const DefaultSetting& setting : kBaseDefaults)
        m_Settings.GetNode(setting.pszName) = SettingsEntry(setting.nValue);
}

int CScreensaverApp::GetIntSetting(const std::string& strName) const
{
    // The player's settings all sit at the top of the tree.
    const SettingsTree::EntryMap& entries = m_Settings.GetEntries();
    const auto it = entries.find(strName);
    if (it == entries.end() || it->second.GetKind() != SettingsEntry::KIND_INT)
        return 0;
    return it->second.GetInt();
}

std::string CScreensaverApp::GetLanguage()
{
    std::string stored;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), kLanguageValue, stored, true)))
        return kDefaultLanguage;
    for (const LanguageOfValue& language : kLanguages)
    {
        if (stored == language.pszStoredText)
            return language.pszLanguage;
    }
    return kDefaultLanguage;
}

std::string CScreensaverApp::TranslateText(const std::string& text)
{
    // The language is fixed by the first text of the run; a reload of the
    // settings does not change it.
    static bool s_bLanguageSelected = false;
    if (!s_bLanguageSelected)
    {
        s_bLanguageSelected = true;
        g_Localization.SelectLanguage(GetLanguage());
        g_Localization.SelectTextBlock(kPlayerTextBlock);
    }
    return g_Localization.TranslateString(text);
}
