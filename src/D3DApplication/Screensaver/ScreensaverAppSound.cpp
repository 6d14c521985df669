// Sound set-up: whether sounds and music start, DirectSound started at most
// twice, the scene's distance scale, the music player, silencing for the
// monitor's power-off, the listener at the camera, and the wallpaper's two
// sound switches that the tray menu toggles.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cmath>
#include <cstdio>

#include "Audio/DirectSoundSetup.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "Scene/Camera.h"
#include "Scene/Object.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"

namespace
{
// Two markers one metre apart in the scene's units.
const char kFirstMeterMarker[] = "Dummy_meter01";
const char kSecondMeterMarker[] = "Dummy_meter02";
// Fatal-error lines of this file name the application's source.
const char kSoundSetupSource[] = "ScreensaverAppInclude";
// Each name serves both as key in the settings tree and as registry value name, and must equal its
// entry in the settings' range table.
const char kSoundsInWallpaper[] = "SoundsInWallpaper";
const char kMusicInWallpaper[] = "MusicInWallpaper";
} // namespace

// Handles sound and music each once per pending flag. Sound must come first, because the music
// part reuses a DirectSound that is already running and tries to start it only if sound was
// disabled or failed.
void CScreensaverApp::InitSound()
{
    if (m_bSoundPending)
    {
        m_bSoundPending = false;
        const bool bSoundEnabled = GetIntSetting("DisableSound") == 0;
        // InitDirectSound is not called at all when sounds are disabled. A missing DisableSound
        // entry reads as 0 and so counts as enabled.
        const bool bStarted = bSoundEnabled && InitDirectSound(m_hWnd) >= 0;
        if (bStarted)
        {
            m_bSoundsReady = true;
            Object* pFirst = m_pMainScene != nullptr ? m_pMainScene->FindObject(kFirstMeterMarker) : nullptr;
            Object* pSecond = m_pMainScene != nullptr ? m_pMainScene->FindObject(kSecondMeterMarker) : nullptr;
            // Without a scene or with either marker missing, no distance factor is set here.
            if (pFirst != nullptr && pSecond != nullptr)
            {
                const D3DMATRIX& a = pFirst->m_WorldMatrix;
                const D3DMATRIX& b = pSecond->m_WorldMatrix;
                const float dx = a._41 - b._41;
                const float dy = a._42 - b._42;
                const float dz = a._43 - b._43;
                // One metre divided by the markers' distance gives metres per scene unit: offsets
                // of 30, 0 and 40 are 50 units apart, so the factor is 0.02. The markers must not
                // coincide, or this divides by zero.
                const float fFactor = 1.0f / std::sqrt(dx * dx + dy * dy + dz * dz);
                if (SetDistanceFactor(fFactor) >= 0)
                    LogPrintf(&g_Log, " SetDistanceFactor: %f\n", fFactor);
                else
                    LogPrintf(&g_Log, "Error in %s, line %u\n", kSoundSetupSource, static_cast<unsigned>(__LINE__));
            }
        }
        else if (bSoundEnabled)
        {
            LogPrintf(&g_Log, "Warning: DirectSound init failed!\n");
            // Later readers of the setting now see sounds as off. This changes the tree in memory,
            // not the registry.
            m_Settings.GetNode("DisableSound") = SettingsEntry(1);
        }
    }

    if (m_bMusicPending)
    {
        m_bMusicPending = false;
        // Created even when music is disabled, so code that tests m_pMusicPlayer finds a player
        // after this point.
        m_pMusicPlayer = new CMusicPlayer();
        if (GetIntSetting("DisableMusic") != 0)
            return;
        if (m_bSoundsReady)
        {
            m_bMusicReady = true;
        }
        else if (InitDirectSound(m_hWnd) >= 0)
        {
            m_bMusicReady = true;
        }
        else
        {
            LogPrintf(&g_Log, "Warning: DirectSound init failed!\n");
            m_Settings.GetNode("DisableMusic") = SettingsEntry(1);
        }
    }
}

// A non-zero wParam silences and zero restores. Music returns to the user's percentage, read from
// the settings at that moment, so no old volume has to be remembered.
bool CScreensaverApp::SetMute(HWND /*hWnd*/, UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/)
{
    const bool bSilence = wParam != 0;
    SetSoundsVolume(bSilence ? 0 : 100, false);
    if (m_pMusicPlayer != nullptr)
    {
        const int nVolume = bSilence ? 0 : GetIntSetting("MusicVolumePercentage");
        m_pMusicPlayer->SetVolume(nVolume);
    }
    return false;
}

// A missing entry reads as 0, so the sounds count as off until the setting exists.
bool CScreensaverApp::AreWallpaperSoundsOn()
{
    return GetIntSetting(kSoundsInWallpaper) > 0;
}

bool CScreensaverApp::IsWallpaperMusicOn()
{
    return GetIntSetting(kMusicInWallpaper) > 0;
}

void CScreensaverApp::ToggleWallpaperSounds()
{
    ToggleWallpaperSwitch(kSoundsInWallpaper, AreWallpaperSoundsOn(), ToggleMuteAllSounds, m_bSoundsMutedByPause);
}

void CScreensaverApp::ToggleWallpaperMusic()
{
    // Without a player the switch stays as it is, in the settings tree and in the registry.
    if (m_pMusicPlayer == nullptr)
        return;
    CMusicPlayer* pPlayer = m_pMusicPlayer;
    ToggleWallpaperSwitch(kMusicInWallpaper, IsWallpaperMusicOn(), [pPlayer]() { pPlayer->ToggleMute(); },
                          m_bMusicMutedByPause);
}

// Shared by both switches: updates the settings tree, then the mute state, then the registry.
// bWasOn has to be read before the call, since the tree is overwritten here.
void CScreensaverApp::ToggleWallpaperSwitch(const char* pszSetting, bool bWasOn, const std::function<void()>& toggleMute,
                                            bool& bMutedByPause)
{
    const unsigned nNewValue = bWasOn ? 0 : 1;
    m_Settings.GetNode(pszSetting) = SettingsEntry(static_cast<int>(nNewValue));
    // A running wallpaper follows the switch at once; a paused or stopped
    // one stays muted, and is unmuted on resuming only when switched on.
    if (m_bActive)
        toggleMute();
    else
        bMutedByPause = nNewValue != 0;
    char strValue[32];
    // The stored text has a type number in front of the value, 2 for this integer; switching on
    // writes "2: 1".
    std::snprintf(strValue, sizeof(strValue), "2: %u", nNewValue);
    RegWriteString(HKEY_LOCAL_MACHINE, GetProductKey(), pszSetting, strValue, true);
}

// Updates the sound objects first, which happens even without a camera; the listener then keeps
// its last placement.
void CScreensaverApp::UpdateSoundListener()
{
    for (SoundObject* pSound : g_SoundObjects)
        pSound->Update();

    Camera* pCamera = m_pMainScene != nullptr ? m_pMainScene->GetCurrentCamera() : nullptr;
    if (pCamera == nullptr)
        return;
    const D3DVECTOR position = *pCamera->GetPosition();
    // The listener is reported as standing still, so camera movement adds no velocity of its own.
    const D3DVECTOR velocity = {0.0f, 0.0f, 0.0f};
    // Has to precede the reading of m_ViewMatrix, or the direction could come from an earlier
    // camera position.
    pCamera->UpdateViewMatrix();
    const D3DMATRIX& view = pCamera->m_ViewMatrix;
    // The third column of a Direct3D view matrix is the viewing direction in world space; an
    // identity view gives 0, 0, 1.
    const D3DVECTOR front = {view._13, view._23, view._33};
    const D3DVECTOR& up = pCamera->m_vUp;
    // Cameras with exchanged axes need Y and Z of the up vector swapped: 0, 0, 1 becomes 0, 1, 0.
    const D3DVECTOR top = pCamera->m_bExchangeYZ ? D3DVECTOR{up.x, up.z, up.y} : up;
    UpdateListener(position, velocity, front, top, 0.0f);
}
