// The player's translated texts, as the language file's English side has them.
#include "D3DApplication/Screensaver/PlayerTexts.h"

namespace PlayerTexts
{
// These const arrays have external linkage only because the header declares them extern; without
// that include each would be private to this file.
const char kNoResources[] = "Can't find the resource file! Please reinstall screensaver.";
const char kErrorCaption[] = "Error!";
// Stops in mid-sentence with a trailing space so that text can be joined on; a rewording should
// keep that space.
const char kNoHardwareDevice[] = "No hardware-accelerated Direct3D devices were found.\nPlease refer to ";
const char kWallpaperModeFailed[] = "Could not initialize wallpaper mode. Please write us at ";
const char kHelpPageAddress[] = "https://support.corvanta.example/vellumar/help";
const char kSupportMailAddress[] = "support@corvanta.example";
const char kOutOfMemory[] = "Not enough memory.";
const char kOutOfVideoMemory[] = "Not enough video memory for selected mode.";
const char kExitSentence[] = "This screensaver will now exit.";

const char kHelpKey[] = "- Help";
const char kShowFPSKey[] = "- Show FPS";
const char kMuteKey[] = "- Mute";
const char kScreenshotKey[] = "- Take a screenshot to My Pictures";
const char kSettingsKey[] = "- Open settings";
const char kVideoRecordingKey[] = "- Start/stop video recording";

// Written for FormatLoadingText, which knows only the exact spelling "%.1i" and the pair "%%"; a
// "%d" here would appear on the screen as it stands.
const char kLoading[] = "Loading... %.1i%%";

const char kTrayStart[] = "Start";
const char kTrayStop[] = "Stop";
const char kTrayRestart[] = "Restart";
const char kTraySounds[] = "Enable sounds";
const char kTrayMusic[] = "Enable music";
const char kTraySettings[] = "Settings...";
const char kTrayAutorun[] = "Run at Windows startup";
const char kTrayExit[] = "Exit";
const char kWallpaperStopped[] = "Wallpaper has been stopped.";

// A new text needs its declaration in the header, its definition above and an entry here. The
// compiler does not notice a missing entry, and a check that walks this table would then pass the
// text over.
const char* const kAll[] = {
    kNoResources,      kErrorCaption,   kNoHardwareDevice, kWallpaperModeFailed, kHelpPageAddress,
    kSupportMailAddress, kOutOfMemory,  kOutOfVideoMemory, kExitSentence,        kHelpKey,
    kShowFPSKey,       kMuteKey,        kScreenshotKey,    kSettingsKey,         kVideoRecordingKey,
    kLoading,          kTrayStart,      kTrayStop,         kTrayRestart,         kTraySounds,
    kTrayMusic,        kTraySettings,   kTrayAutorun,      kTrayExit,            kWallpaperStopped,
};
// Has to be worked out here, where the size of kAll is known; the header declares the table
// without one, so sizeof cannot be used on it elsewhere.
const size_t kAllCount = sizeof(kAll) / sizeof(kAll[0]);
} // namespace PlayerTexts
