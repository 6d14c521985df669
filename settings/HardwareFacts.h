// Small facts about the machine the settings program asks for: the video
// memory of the chosen monitor's adapter, a monitor's user-friendly name and
// the language the dialogs speak. Nothing here shows a message or logs.
#pragma once

#include <string>

#include <windows.h>

// In bytes: WMI for the adapter of the stored monitor, else DirectDraw's
// total; 0 when neither answers.
DWORD GetCurrentMonitorVideoMemory();

// The monitor's name from WMI's monitor identification ("WmiMonitorID"),
// matched by the hardware code in the display device's DeviceID; empty when
// there is none. COM must be initialised on the thread.
std::string GetMonitorFriendlyName(const DISPLAY_DEVICEA& monitorDevice);

// The second piece of the text split at backslashes (empty pieces skipped);
// empty when there is none.
std::wstring GetSecondPathToken(const std::wstring& text);

// "de", "fr" or "ru" when the settings key's "Language" holds exactly that
// tag in its stored form ("3: de"), otherwise "en".
std::string GetUiLanguageTag();

// The monitor number stored under "CurMonitor" in the registry itself (the
// text form "2: 1"); 0 when it cannot be read.
int ReadStoredMonitorNumber();
