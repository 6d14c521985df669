// The popup menu of the wallpaper's tray icon. It is shown from a thread of
// its own, so that the frame loop goes on while the menu is open; the chosen
// command reaches the application window as a posted WM_COMMAND.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

// Command ids of the menu, as WM_COMMAND carries them (notification code 0).
enum TrayCommand : WORD
{
    kTrayCommandExit = 1001,
    kTrayCommandStart = 1002,
    kTrayCommandStop = 1003,
    kTrayCommandSettings = 1004,
    kTrayCommandAutorun = 1006,
    kTrayCommandRestart = 1007,
    kTrayCommandSounds = 1008,
    kTrayCommandMusic = 1009,
};

// What the menu shows, read from the application when it opens.
struct TrayMenuState
{
    bool bActive;
    bool bSoundsOn;
    bool bMusicOn;
    bool bAutorunWanted;
};

typedef std::function<std::string(const std::string&)> TranslateFunction;

// The texts of the menu's items in their order (separators have none).
typedef std::vector<std::string> TrayMenuTexts;

// The items' texts through the translation.
TrayMenuTexts TranslateTrayMenuTexts(const TranslateFunction& translate);

// The popup menu with its items in order; none when the system has no menu
// left to give.
HMENU BuildTrayMenu(const TrayMenuState& state, const TrayMenuTexts& texts);
HMENU BuildTrayMenu(const TrayMenuState& state, const TranslateFunction& translate);

// What the menu thread needs, all of it copied when the request is made: the
// thread never reaches into the application, whose settings and state the
// main thread goes on changing. The thread owns it.
struct TrayMenuRequest
{
    // Receives the chosen command.
    HWND hMenuWindow;
    TrayMenuState state;
    TrayMenuTexts texts;
};

// Made on the main thread, from the application's state and translation as
// they are at the click.
std::unique_ptr<TrayMenuRequest> MakeTrayMenuRequest(HWND hMenuWindow, const TrayMenuState& state,
                                                     const TranslateFunction& translate);

// Starts the menu thread (one per right click; its handle is not kept).
bool StartTrayMenuThread(std::unique_ptr<TrayMenuRequest> pRequest);

// The thread procedure: shows the menu at the cursor and posts the chosen
// command (0 when the menu was dismissed). Returns 0.
DWORD WINAPI TrayMenuThread(LPVOID pRequest);
