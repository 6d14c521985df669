#include "VellumarApp.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Audio/MusicPlayer.h"
#include "Audio/MusicPlaylist.h"
#include "Scene/Scene.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"
#include "Utils/Timer.h"

namespace
{
const char kProductName[] = "Vellumar";
const char kVersion[] = "1.1";
// The picture fades in from the fade colour over this many seconds.
const double kFadeInSeconds = 3.0;
const double kPi = 3.14159265358979323846;
// Loading work of the empty scene: one unit, so that the loading screen
// shows its picture and 100 %.
const DWORD kEmptySceneLoadingSteps = 1;
const char kBuiltInTrack[] = "Music01.ogg";
const char kPlayListValue[] = "PlayList";
// Music track kinds: our Ogg stream, or whatever DirectShow can play.
const int kTrackOgg = 1;
const int kTrackDirectShow = 2;

// Vendors whose cards of shader model 2 or later get the full quality rule.
const DWORD kVendorNvidia = 0x10DE;
const DWORD kVendorAti = 0x1002;

struct QualityByMemory
{
    int nMoreThanMegabytes; // -1: any amount
    DWORD dwMinTextureWidth;
    int nQuality;
    int nUseDesktopRes;
};

// First matching row wins.
const QualityByMemory kQualityByMemory[] = {
    {256, 8192, 4, 1},
    {256, 0, 3, 1},
    {128, 0, 3, 1},
    {64, 0, 2, 0},
    {-1, 0, 1, 0},
};

std::string ToLowerRunTogether(const std::string& text)
{
    std::string result;
    for (char c : text)
    {
        if (!std::isspace(static_cast<unsigned char>(c)))
            result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return result;
}
} // namespace

CVellumarApp::CVellumarApp(const char* pszCommandLine)
    : CScreensaverApp(pszCommandLine), m_pSceneTimer(new CLocalTimer(1.0f, 0.0, GetGlobalTimer()))
{
    m_strProductName = kProductName;
    m_strApplicationName = m_strProductName + " 3D Screensaver";
    m_strWallpaperName = m_strProductName + " 3D Animated Wallpaper";
    m_strShortName = ToLowerRunTogether(m_strProductName);
    m_strVersion = kVersion;
}

CVellumarApp::~CVellumarApp() = default;

HRESULT CVellumarApp::FrameMove()
{
    if (m_bFirstFrameMove)
        m_nMusicVolume = GetIntSetting("MusicVolumePercentage");
    m_bFirstFrameMove = false;

    // Full level once the time is over, however long the last frame took:
    // a frame that jumps past the end would otherwise leave the splash
    // picture faintly over every later frame.
    // The scene clock can read a little below 0 on the first frame, when the
    // global timer was set back to 0 after loading: the fades start at 0
    // then (a negative share would be a garbage volume).
    const double t = std::max(0.0, m_pSceneTimer->GetTime());
    const float fFade = t < kFadeInSeconds ? static_cast<float>(std::sin((t / kFadeInSeconds) * kPi * 0.5)) : 1.0f;
    m_fFadeLevel = fFade;

    if (t < kFadeInSeconds)
    {
        // Sounds and music rise over the first seconds; the music starts on
        // the first frame, silent.
        const double x = t / kFadeInSeconds;
        if (m_bSoundsReady)
            SetSoundsVolume(static_cast<DWORD>(x * 100.0), false);
        if (m_bMusicReady && m_pMusicPlayer != nullptr)
        {
            m_pMusicPlayer->SetVolume(static_cast<int>(static_cast<float>(static_cast<unsigned>(m_nMusicVolume)) * fFade));
            if (m_bMusicToStart)
            {
                m_pMusicPlayer->SetVolume(0);
                const bool bUsePlaylist = GetIntSetting("UsePlaylist") != 0;
                m_pMusicPlayer->Play(!bUsePlaylist, false);
                m_bMusicToStart = false;
            }
        }
    }
    else if (m_pMusicPlayer != nullptr)
    {
        // No scene sounds follow the camera shots yet: the scene has none.
        m_pMusicPlayer->SetVolume(m_nMusicVolume);
    }
    if (m_pMusicPlayer != nullptr)
        m_pMusicPlayer->Update();
    return S_OK;
}

HRESULT CVellumarApp::UpdateScene()
{
    return S_OK;
}

HRESULT CVellumarApp::LoadScene()
{
    m_dwLoadingTotal = kEmptySceneLoadingSteps;
    m_pMainScene = new Scene(m_pd3dDevice);
    LoadingStep(0, 0);
    return S_OK;
}

void CVellumarApp::InitSound()
{
    CScreensaverApp::InitSound();
    if (!m_bMusicReady)
        return;
    if (GetIntSetting("UsePlaylist") == 0)
    {
        m_pMusicPlayer->AddTrack(kBuiltInTrack, 0, kTrackOgg, 0, 100);
        return;
    }
    // The user's list: one path a line; files that are gone are left out.
    std::string strText;
    RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), kPlayListValue, strText, true);
    MusicPlaylist playlist;
    playlist.Parse("", strText);
    for (size_t i = 0; i < playlist.GetCount(); ++i)
    {
        const std::string strEntry = playlist.GetEntry(i);
        // Any case: "SONG.OGG" is an Ogg file too.
        const int nKind = PathHasExtension(strEntry, "ogg") ? kTrackOgg : kTrackDirectShow;
        m_pMusicPlayer->AddTrack(strEntry, 0, nKind, 0, 100);
    }
}

void CVellumarApp::SetDefaultSettings()
{
    CScreensaverApp::SetDefaultSettings();

    // Before the device list exists (the first reading at start) the adapter
    // is unknown and the modest defaults apply; the reading after it knows.
    const DWORD dwVendor = m_Adapters[0].d3dAdapterIdentifier.VendorId;
    const DWORD dwShaderLevel = D3DSHADER_VERSION_MAJOR(m_d3dCaps.PixelShaderVersion) * 10 +
                                D3DSHADER_VERSION_MINOR(m_d3dCaps.PixelShaderVersion);
    const DWORD dwVideoMemoryMB = m_pD3D != nullptr ? QueryDirectDrawVideoMemory() / 1048576 : 0;

    int nQuality = 0;
    int nUseDesktopRes = 0;
    int nWidth = 800;
    int nHeight = 600;
    if ((dwVendor == kVendorNvidia || dwVendor == kVendorAti) && dwShaderLevel >= 20)
    {
        for (const QualityByMemory& row : kQualityByMemory)
        {
            if (static_cast<long long>(dwVideoMemoryMB) > row.nMoreThanMegabytes &&
                m_d3dCaps.MaxTextureWidth >= row.dwMinTextureWidth)
            {
                nQuality = row.nQuality;
                nUseDesktopRes = row.nUseDesktopRes;
                break;
            }
        }
        nWidth = 1024;
        nHeight = 768;
    }
    else if (dwShaderLevel >= 14 && dwVideoMemoryMB > 64)
    {
        nQuality = 1;
    }
    const int nFormat = dwVideoMemoryMB < 16 ? D3DFMT_R5G6B5 : D3DFMT_X8R8G8B8;

    m_Settings.GetNode("GraphicsQuality") = SettingsEntry(nQuality);
    m_Settings.GetNode("UseDesktopRes") = SettingsEntry(nUseDesktopRes);
    m_Settings.GetNode("ModeWidth") = SettingsEntry(nWidth);
    m_Settings.GetNode("ModeHeight") = SettingsEntry(nHeight);
    m_Settings.GetNode("ModeFormat") = SettingsEntry(nFormat);
    m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(60);
    m_Settings.GetNode("SoundsVolumePercentage") = SettingsEntry(80);
}

void CVellumarApp::OnDeleteResources() {}

// The "Grass.Generation" keys rebuild the grass at the settings' graphics
// quality; there is no grass before the scenery arrives, so nothing changes.
void CVellumarApp::OnValueChanged(const std::string& /*strKey*/, const float& /*fValue*/) {}
