// The screensaver application as the wallpaper control sees it: its active
// flag and window, the desktop path it took, its clock, sounds and music.
#pragma once

#include "D3DApplication/Wallpaper/WallpaperHost.h"

class CScreensaverApp;

class ScreensaverWallpaperHost : public WallpaperHost
{
public:
    explicit ScreensaverWallpaperHost(CScreensaverApp& application) : m_App(application) {}

    bool IsWallpaperActive() override;
    void SetWallpaperActive(bool bActive) override;
    void CloseWallpaper() override;
    void StartNewPlayer() override;
    HWND GetWallpaperWindow() override;
    bool IsBehindIcons() override;
    RenderToDesktop* GetRenderToDesktop() override;
    bool HasDisplaySizeChanged() override;
    void RebaseTimer() override;
    bool AreSoundsReady() override;
    bool AreWallpaperSoundsOn() override;
    void ToggleMuteAllSounds() override;
    bool HasMusicPlayer() override;
    bool IsWallpaperMusicOn() override;
    void ToggleMusicMute() override;
    bool& SoundsMutedByWallpaper() override;
    bool& MusicMutedByWallpaper() override;
    bool IsAutorunWanted() override;
    std::string TranslateText(const std::string& text) override;
    std::string GetWallpaperName() override;

private:
    CScreensaverApp& m_App;
};
