// What the wallpaper's tray control asks of the application object: its
// running state and window, how the picture reaches the desktop, the clock,
// the sound and music switches of wallpaper mode and the autorun wish.
#pragma once

#include <string>

#include <windows.h>

class RenderToDesktop;

class WallpaperHost
{
public:
    virtual ~WallpaperHost() = default;

    // Whether frames are rendered (the application's active flag).
    virtual bool IsWallpaperActive() = 0;
    virtual void SetWallpaperActive(bool bActive) = 0;
    // Stops rendering and closes the application window.
    virtual void CloseWallpaper() = 0;
    // Starts another copy of the player in wallpaper mode, which takes over
    // once this one has closed (LaunchWallpaperCopy).
    virtual void StartNewPlayer() = 0;
    virtual HWND GetWallpaperWindow() = 0;
    // The picture goes into a window behind the desktop icons.
    virtual bool IsBehindIcons() = 0;
    // The overlay path's desktop state, or none.
    virtual RenderToDesktop* GetRenderToDesktop() = 0;
    // The display mode of the adapter in use differs in size from the one
    // the device was made for.
    virtual bool HasDisplaySizeChanged() = 0;
    // Starts the global timer again from its own time, so that a stop does
    // not count.
    virtual void RebaseTimer() = 0;

    virtual bool AreSoundsReady() = 0;
    virtual bool AreWallpaperSoundsOn() = 0;
    virtual void ToggleMuteAllSounds() = 0;
    virtual bool HasMusicPlayer() = 0;
    virtual bool IsWallpaperMusicOn() = 0;
    virtual void ToggleMusicMute() = 0;
    // Set when a stop or a pause muted them, so that a start or a resume
    // unmutes exactly those; shared with the pause for a screensaver.
    virtual bool& SoundsMutedByWallpaper() = 0;
    virtual bool& MusicMutedByWallpaper() = 0;

    // "Run at Windows startup" is on (the menu's check mark).
    virtual bool IsAutorunWanted() = 0;

    virtual std::string TranslateText(const std::string& text) = 0;
    // The product's wallpaper name: the tray tip and the notices' title.
    virtual std::string GetWallpaperName() = 0;
};
