/*
 * Defines the fixed texts by which the player finds registry values, kernel objects and its reload
 * message, and reads maker-wide flags. The header must stay included here: a const array at
 * namespace scope is private to its file unless an extern declaration comes first.
 */
#include "D3DApplication/Screensaver/ScreensaverNames.h"

#include <string>

#include "Utils/Registry.h"

const char kMakerName[] = "Corvanta";
const char kMakerKey[] = "Software\\Corvanta";
// Ends in a backslash so that a product name can be appended directly.
const char kProductKeyPrefix[] = "Software\\Corvanta\\";

const char kDisableLoggingValue[] = "DisableLogging";
const char kLogsRootDirValue[] = "LogsRootDir";
const char kEnableShowFPSValue[] = "EnableShowFPS";
const char kEnableVSyncValue[] = "EnableVSync";
const char kEnableVideoRecordingValue[] = "EnableVideoRecording";
const char kCustomFPSLimitValue[] = "CustomFPSLimit";

const char kLanguageValue[] = "Language";
const char kAppPathValue[] = "AppPath";

const char kScreensaverMutexName[] = "Corvanta Screensaver mutex";
const char kWallpaperMutexName[] = "Corvanta Animated Wallpaper mutex";
const char kScreensaverQuitEventName[] = "Corvanta Screensaver event";
const char kWallpaperQuitEventName[] = "Corvanta Animated Wallpaper event";
const char kWallpaperPauseEventName[] = "Corvanta Animated Wallpaper pause event";

const char kReloadSettingsMessageName[] = "CorvantaReloadRegInfoMessage";

// A failed read counts as off, so a caller cannot tell a missing value from a flag set to "0".
// Texts such as "01" are off too.
bool IsMakerFlagOn(const char* pszValueName)
{
    std::string text;
    return SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, pszValueName, text, true)) && text == "1";
}
