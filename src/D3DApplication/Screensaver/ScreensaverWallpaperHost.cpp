/*
 * Answers the wallpaper control's questions and carries out its requests by passing them on to the
 * application. The host keeps no state of its own beyond a reference, so the application must
 * outlive it, and each answer reflects the application at the moment of the call. Launching a new
 * player and muting all sounds go through free functions instead. The two mute flags are handed
 * out by reference, so the control's writes land in the application itself.
 */
#include "D3DApplication/Screensaver/ScreensaverWallpaperHost.h"

#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Screensaver/ScreensaverApp.h"
#include "D3DApplication/Wallpaper/WallpaperRestart.h"
#include "Utils/Timer.h"

bool ScreensaverWallpaperHost::IsWallpaperActive() { return m_App.m_bActive != FALSE; }

void ScreensaverWallpaperHost::SetWallpaperActive(bool bActive) { m_App.m_bActive = bActive ? TRUE : FALSE; }

void ScreensaverWallpaperHost::CloseWallpaper() { m_App.CloseWindowNow(); }

void ScreensaverWallpaperHost::StartNewPlayer() { LaunchWallpaperCopy(); }

HWND ScreensaverWallpaperHost::GetWallpaperWindow() { return m_App.m_hWnd; }

bool ScreensaverWallpaperHost::IsBehindIcons() { return m_App.m_bBehindIcons != 0; }

// The application's smart pointer keeps ownership; the caller must not delete the result and must
// expect null.
RenderToDesktop* ScreensaverWallpaperHost::GetRenderToDesktop() { return m_App.m_pRenderToDesktop.get(); }

// Compares the adapter's present mode with the desktop mode recorded in the adapter list. Only the
// size counts: 1920x1080 turned to 1080x1920 is a change, a new refresh rate alone is not. Without
// Direct3D, or when the query fails, the answer is "no change".
bool ScreensaverWallpaperHost::HasDisplaySizeChanged()
{
    if (m_App.m_pD3D == nullptr)
        return false;
    D3DDISPLAYMODE mode = {};
    if (FAILED(m_App.m_pD3D->GetAdapterDisplayMode(m_App.m_dwAdapter, &mode)))
        return false;
    const D3DDISPLAYMODE& recorded = m_App.m_Adapters[m_App.m_dwAdapter].d3ddmDesktop;
    return mode.Width != recorded.Width || mode.Height != recorded.Height;
}

// Hands the timer its own reading back, narrowed to float. Around 100000 a float moves in steps of
// 1/128, so a large reading is rounded slightly.
void ScreensaverWallpaperHost::RebaseTimer()
{
    m_App.m_pTimer->SetTime(static_cast<float>(m_App.m_pTimer->GetTime()));
}

bool ScreensaverWallpaperHost::AreSoundsReady() { return m_App.m_bSoundsReady; }

bool ScreensaverWallpaperHost::AreWallpaperSoundsOn() { return m_App.AreWallpaperSoundsOn(); }

void ScreensaverWallpaperHost::ToggleMuteAllSounds() { ::ToggleMuteAllSounds(); }

bool ScreensaverWallpaperHost::HasMusicPlayer() { return m_App.m_pMusicPlayer != nullptr; }

bool ScreensaverWallpaperHost::IsWallpaperMusicOn() { return m_App.IsWallpaperMusicOn(); }

void ScreensaverWallpaperHost::ToggleMusicMute()
{
    if (m_App.m_pMusicPlayer != nullptr)
        m_App.m_pMusicPlayer->ToggleMute();
}

// One pair of flags for a stop and for the pause while a screensaver runs:
// whichever muted the sounds, the next start or resume unmutes them.
bool& ScreensaverWallpaperHost::SoundsMutedByWallpaper() { return m_App.m_bSoundsMutedByPause; }

bool& ScreensaverWallpaperHost::MusicMutedByWallpaper() { return m_App.m_bMusicMutedByPause; }

bool ScreensaverWallpaperHost::IsAutorunWanted() { return m_App.m_bAutorunWanted; }

std::string ScreensaverWallpaperHost::TranslateText(const std::string& text) { return m_App.TranslateText(text); }

std::string ScreensaverWallpaperHost::GetWallpaperName() { return m_App.m_strWallpaperName; }
