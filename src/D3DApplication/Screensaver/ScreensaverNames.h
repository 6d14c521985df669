// Names the player shares with the settings program and with other
// instances of itself: registry keys and values, named kernel objects and
// the registered window message. The texts are fixed: the other side looks
// for exactly these.
#pragma once

// The maker as its programs' version resources name it ("CompanyName").
extern const char kMakerName[];

// HKEY_LOCAL_MACHINE, 64-bit view: the maker's key, and below it one key
// per product (the screensaver's application name).
extern const char kMakerKey[];
extern const char kProductKeyPrefix[]; // kMakerKey + "\"

// Values under the maker's key, compared as text.
extern const char kDisableLoggingValue[];
extern const char kLogsRootDirValue[];
extern const char kEnableShowFPSValue[];
extern const char kEnableVSyncValue[];
extern const char kEnableVideoRecordingValue[];
extern const char kCustomFPSLimitValue[];

// Values under the product key outside the settings tree.
extern const char kLanguageValue[];
extern const char kAppPathValue[];

// Named objects of the two modes.
extern const char kScreensaverMutexName[];
extern const char kWallpaperMutexName[];
extern const char kScreensaverQuitEventName[];
extern const char kWallpaperQuitEventName[];
extern const char kWallpaperPauseEventName[];

// Posted by the settings program after it saved the settings.
extern const char kReloadSettingsMessageName[];

// Exactly "1" switches a maker-wide flag on.
bool IsMakerFlagOn(const char* pszValueName);
