// The user's settings: the settings tree filled with the defaults and then
// the registry key the settings program writes, the integer reading rule,
// and the language of the player's texts.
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
    if (m_Settings.Contains("GraphicsQuality", SettingsEntry::KIND_INT))
        LogPrintf(&g_Log, "Autodetected graphics quality: %i\n", GetIntSetting("GraphicsQuality"));
    if (!m_Settings.LoadFromRegistry(HKEY_LOCAL_MACHINE, GetProductKey()))
        LogPrintf(&g_Log, "Warning: Can't load m_Settings!\n");
    return S_OK;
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
