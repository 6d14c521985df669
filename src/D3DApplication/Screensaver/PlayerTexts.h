// The English texts the player shows through its translation (the
// "Screensaver" block of its language file). The code that shows a text
// names it here, and every text stands in one table, so the language test
// checks each of them in every language: a new or reworded text cannot
// miss its translations.
#pragma once

#include <cstddef>

namespace PlayerTexts
{
// Start-up failures.
extern const char kNoResources[];
extern const char kErrorCaption[];
extern const char kNoHardwareDevice[];
extern const char kWallpaperModeFailed[];
// The maker's help page and support address, which a language may replace.
extern const char kHelpPageAddress[];
extern const char kSupportMailAddress[];
extern const char kOutOfMemory[];
extern const char kOutOfVideoMemory[];
extern const char kExitSentence[];

// The key help.
extern const char kHelpKey[];
extern const char kShowFPSKey[];
extern const char kMuteKey[];
extern const char kScreenshotKey[];
extern const char kSettingsKey[];
extern const char kVideoRecordingKey[];

// The loading screen (a printf format of the percentage).
extern const char kLoading[];

// The wallpaper's tray menu and notice.
extern const char kTrayStart[];
extern const char kTrayStop[];
extern const char kTrayRestart[];
extern const char kTraySounds[];
extern const char kTrayMusic[];
extern const char kTraySettings[];
extern const char kTrayAutorun[];
extern const char kTrayExit[];
extern const char kWallpaperStopped[];

// Every text above.
extern const char* const kAll[];
extern const size_t kAllCount;
} // namespace PlayerTexts
