// The texts of ProductNames.h.
#include "ProductNames.h"

// Defines the file name and the registry keys and values by which the settings program finds the
// player and its settings.
const char kProductName[] = "Vellumar 3D Screensaver";
const char kPlayerFileName[] = "Vellumar 3D Screensaver.exe";
const char kSettingsKey[] = "Software\\Corvanta\\Vellumar 3D Screensaver";
const char kAppPathValue[] = "AppPath";
const char kLanguageValue[] = "Language";
// Inno Setup ends its uninstall key names in "_is1".
const char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellumar 3D Screensaver_is1";
const char kSecondUninstallKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vellumar 3D Screensaver and Animated Wallpaper_is1";
const char kInstallLocationValue[] = "InstallLocation";
