// Names the settings program shares with the player and the installer: the
// product, the player's file, the registry keys and values. The other side
// looks for exactly these texts.
#pragma once

extern const char kProductName[];     // "Vellumar 3D Screensaver"
extern const char kPlayerFileName[];  // the player, beside us when installed
// HKEY_LOCAL_MACHINE, 64-bit view: the product's settings.
extern const char kSettingsKey[];
extern const char kAppPathValue[];
extern const char kLanguageValue[];
// HKEY_LOCAL_MACHINE: the installers' uninstall entries.
extern const char kUninstallKey[];
extern const char kSecondUninstallKey[];
extern const char kInstallLocationValue[];
