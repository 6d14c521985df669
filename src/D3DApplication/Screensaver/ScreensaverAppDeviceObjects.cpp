// The device objects that do not depend on the scene, set up once after the
// device exists (tuning bindings, gamma, fonts, key bindings, frame-rate
// limit, the splash target, the scene load with its loading screen, sound),
// the device reset, the shutdown that releases everything in order, and the
// small interfaces the engine calls back on the application.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

#include "Audio/DirectSoundSetup.h"
#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "D3DApplication/Wallpaper/WallpaperControl.h"
#include "Effects/EffectManager.h"
#include "Effects/EnvironmentMap.h"
#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DebugFont.h"
#include "Graphics/DebugInfo.h"
#include "Graphics/DeviceObject.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/RenderToTexture.h"
#include "Scene/Camera.h"
#include "Scene/Mesh.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"
#include "Utils/Timer.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
// Loading work the last loading screen adds: far past any total, so that
// it shows 100 %.
const DWORD kFinalLoadingUnits = 100000;
const float kWidestCameraAspectRatio = 32.0f / 9.0f;
const float kDefaultMultipassDepthBias = -0.00001f;
const int kNeutralGamma = 50;

enum KeyBindingCondition
{
    kAlways,
    kWhenFPSAvailable,
    kInScreensaverMode,
    kWhenVideoRecordingEnabled,
};

struct KeyBindingRow
{
    int32_t key;
    const char* pszLabel;
    const char* pszDescription; // translated when added
    KeyBindingCondition condition;
};

// In the order the help list shows them.
const KeyBindingRow kKeyBindingRows[] = {
    {VK_F1, "F1", PlayerTexts::kHelpKey, kAlways},
    {'F', "F", PlayerTexts::kShowFPSKey, kWhenFPSAvailable},
    {'M', "M", PlayerTexts::kMuteKey, kAlways},
    {'P', "P", PlayerTexts::kScreenshotKey, kAlways},
    {'S', "S", PlayerTexts::kSettingsKey, kInScreensaverMode},
    {VK_F9, "F9", PlayerTexts::kVideoRecordingKey, kWhenVideoRecordingEnabled},
};

// The monitor ratio by the setting "MonitorAspectRatio"; 4 is the display
// mode's own ratio and is not in the table.
const float kMonitorAspectRatios[] = {
    1.25f,        // 0: 5:4
    4.0f / 3.0f,  // 1: 4:3
    16.0f / 9.0f, // 2: 16:9
    1.6f,         // 3: 16:10
    0.0f,         // 4: the display mode's own
    7.0f / 3.0f,  // 5: 21:9
};
const int kOwnModeAspectRatio = 4;

template <class T>
void ReleaseAndClear(T*& pObject, const char* pszLogLine)
{
    if (pObject != nullptr)
    {
        LogPrintf(&g_Log, "%s", pszLogLine);
        pObject->Release();
        pObject = nullptr;
    }
}

void CloseAndClear(HANDLE& hHandle)
{
    if (hHandle != nullptr)
    {
        CloseHandle(hHandle);
        hHandle = nullptr;
    }
}
} // namespace

HRESULT CScreensaverApp::InitDeviceObjects()
{
    BindDebugTuningValues();
    SoundObject::s_pLoadingProgressHandler = this;
    SetReferenceAspectRatio(kWidestCameraAspectRatio);
    m_pd3dDevice->GetViewport(&m_SavedViewport);
    m_fMonitorAspectRatio = GetMonitorAspectRatio();
    LoadFonts();
    m_pStateCache = CDeviceStateCache::Instance();
    ApplyGamma();

    if (m_Settings.Contains("GraphicsQuality", SettingsEntry::KIND_INT))
        m_bHighQualityTextures = GetIntSetting("GraphicsQuality") >= 2;
    else
        m_bHighQualityTextures = GetIntSetting("HighQualityTextures");
    g_pTextureSizeModifier = this;

    if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen && !m_bWindowed)
        SetCursor(nullptr);
    ApplyTextureFiltering();
    AddKeyBindings();
    if (!m_bWallpaperMode)
        ApplyCustomFrameRateLimit();

    if (m_bWallpaperMode && m_bDesktopTarget)
    {
        IsAutorunEnabled();
        SetUpWallpaperControl();
    }

    CreateSplashTarget();

    // A close asked for while loading waits until the loading is done, so
    // that the shutdown finds everything it releases in one piece.
    m_bLoadingScene = true;
    LoadScene();
    if (m_bSoundPending || m_bMusicPending)
    {
        LogPrintf(&g_Log, "Sound initialization...\n");
        InitSound();
        LogPrintf(&g_Log, "Sound initialization completed\n");
    }
    if (m_bWallpaperMode)
    {
        if (m_bSoundsReady && !AreWallpaperSoundsOn())
            ToggleMuteAllSounds();
        if (m_bMusicReady && !IsWallpaperMusicOn())
            m_pMusicPlayer->ToggleMute();
    }
    m_nShowFPS = !m_bFPSUnavailable && GetIntSetting("ShowFPS") != 0;
    if (m_dwLoadingProgress != m_dwLoadingTotal)
    {
        LogPrintf(&g_Log, "Loading index: %u of %u (diff. %i)\n", static_cast<unsigned>(m_dwLoadingProgress),
                  static_cast<unsigned>(m_dwLoadingTotal), static_cast<int>(m_dwLoadingProgress - m_dwLoadingTotal));
    }
    DrawLoadingScreen(kFinalLoadingUnits);
    m_bLoadingScene = false;

    if (m_bCloseRequestedWhileLoading)
    {
        LogPrintf(&g_Log, "Closing after loading, as asked while loading\n");
        CloseWindowNow();
    }
    return S_OK;
}

void CScreensaverApp::BindDebugTuningValues()
{
    CDebugInfo::Instance()->LoadFont();
    m_Tuning.Bind3("Debug.Console.x", "Debug.Console.y", "Debug.Console.LineHeight", [](float x, float y, float h) {
        CDebugInfo::Instance()->SetConsole(static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(h));
    });
    m_Tuning.Bind1("Debug.VectorsLength", [](float fLength) { Mesh::SetDebugVectorsLength(fLength); });
    // Only marks the key as used: the panel shows it.
    m_Tuning.Bind1("Debug.TimerSpeed", [](float) {});
    m_Tuning.DefineValue("MultipassDepthBias", kDefaultMultipassDepthBias);
    m_Tuning.Bind1("MultipassDepthBias", [](float fBias) { Material::SetMultipassDepthBias(fBias); });
}

void CScreensaverApp::ApplyGamma()
{
    const int nGamma = GetIntSetting("GammaControl");
    m_fGammaFactor = static_cast<float>(nGamma) / 100.0f + 0.5f;
    if (nGamma == kNeutralGamma)
        return;
    DXUtil::SetGammaRamp(m_pd3dDevice, m_fGammaFactor <= 1.0f ? DXUtil::LinearGammaCurve : DXUtil::PowerGammaCurve,
                         m_fGammaFactor);
}

void CScreensaverApp::AddKeyBindings()
{
    const bool bVideoRecording = IsMakerFlagOn(kEnableVideoRecordingValue);
    for (const KeyBindingRow& row : kKeyBindingRows)
    {
        const bool bPresent = row.condition == kAlways || (row.condition == kWhenFPSAvailable && !m_bFPSUnavailable) ||
                              (row.condition == kInScreensaverMode && !m_bWallpaperMode) ||
                              (row.condition == kWhenVideoRecordingEnabled && bVideoRecording);
        if (!bPresent)
            continue;
        AddKeyBinding(row.key, 0, WM_KEYDOWN, row.pszLabel, TranslateText(row.pszDescription),
                      [this](int32_t nArgument) { return OnChar(nArgument); }, row.key);
    }
}

// The maker's "CustomFPSLimit" caps the screensaver's frame rate; 0 or less
// follows the monitor. A text that does not start with a number is logged
// and leaves the limit alone.
void CScreensaverApp::ApplyCustomFrameRateLimit()
{
    std::string text;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, kCustomFPSLimitValue, text, true)))
        return;
    const char* pszStart = text.c_str();
    char* pszEnd = nullptr;
    long long nLimit = std::strtoll(pszStart, &pszEnd, 10);
    if (pszEnd == pszStart)
    {
        LogPrintf(&g_Log, "Warning: CustomFPSLimit \"%s\" is not a number\n", text.c_str());
        return;
    }
    if (nLimit > INT_MAX)
        nLimit = INT_MAX;
    m_fFrameRateLimit = nLimit > 0 ? static_cast<float>(nLimit) : m_fMonitorRefreshRate;
}

void CScreensaverApp::CreateSplashTarget()
{
    CRenderToTexture* pTarget = new CRenderToTexture();
    if (FAILED(pTarget->Init(m_pd3dDevice, false, m_d3dpp.BackBufferWidth, m_d3dpp.BackBufferHeight)))
    {
        delete pTarget;
        pTarget = nullptr;
    }
    m_pSplashTarget = pTarget;
}

HRESULT CScreensaverApp::RestoreDeviceObjects()
{
    if (CDeviceStateCache::Instance()->ResetDevice(&m_d3dpp))
        m_pTimer->Resume();
    ApplyTextureFiltering();
    return S_OK;
}

HRESULT CScreensaverApp::DeleteDeviceObjects()
{
    if (m_pMusicPlayer != nullptr)
        m_pMusicPlayer->Stop();
    // The maps' cubes go before the device; no map may ask a gone application for sizes.
    EnvironmentMap::ReleaseCubeRegistry();
    ReleaseNormalizationCubeMap();
    if (g_pTextureSizeModifier == this)
        g_pTextureSizeModifier = nullptr;

    const float fNow = static_cast<float>(m_pApplicationTimer->GetTime());
    if (m_nFrameCount > 0 && fNow > m_fFPSStartTime)
    {
        const float fSeconds = static_cast<float>(m_pAppTimer->GetTime()) - m_fFPSStartTime;
        LogPrintf(&g_Log, "\n");
        LogPrintf(&g_Log, "Average FPS: %.1f (lowest: %.1f, highest: %.1f)\n",
                  fSeconds > 0.0f ? m_nFrameCount / fSeconds : 0.0f, m_fLowestFPS, m_fHighestFPS);
        LogPrintf(&g_Log, "\n");
    }

    if (m_bShowFPSChanged)
    {
        char strValue[32];
        std::snprintf(strValue, sizeof(strValue), "2: %u", m_nShowFPS ? 1u : 0u);
        RegWriteString(HKEY_LOCAL_MACHINE, GetProductKey(), "ShowFPS", strValue, true);
    }

    LogPrintf(&g_Log, "Deleting resources...\n");
    OnDeleteResources();

    LogPrintf(&g_Log, "Delete m_pMainScene\n");
    delete m_pMainScene;
    m_pMainScene = nullptr;

    LogPrintf(&g_Log, "Delete sounds\n");
    ReleaseSounds();

    LogPrintf(&g_Log, "Releasing DirectSound\n");
    ReleaseAndClear(g_pDSBPrimary, " Release g_pDSBPrimary\n");
    ReleaseAndClear(g_pDSListener, " Release g_pDSListener\n");
    ReleaseAndClear(g_pDS, " Release g_pDS\n");
    CoUninitialize();

    LogPrintf(&g_Log, "Releasing managers\n");
    // The buffer pools live as long as the process; their Direct3D buffers
    // go with the device objects below.
    EffectManager* pEffectManager = g_pEffectManager;
    g_pEffectManager = nullptr;
    delete pEffectManager;

    // A copy: a device object may leave the list while it lets go.
    const std::list<CDeviceObject*> deviceObjects = CDeviceStateCache::Instance()->GetDeviceObjects();
    for (CDeviceObject* pObject : deviceObjects)
        pObject->OnLostDevice();
    m_LoadingScreen.ReleasePicture();
    // Everything else that holds the device goes with it too: the splash
    // target (kept while the fade-in lasts) and the fonts' managed textures
    // (loaded again with the next device). Left to the destructors, they
    // would keep the device, its GL context and the renderer's threads alive
    // past the end of the program, which then crashes on its way out.
    delete m_pSplashTarget;
    m_pSplashTarget = nullptr;
    m_TextBatch.Clear();
    m_Font.Release();
    CDebugInfo::Instance()->ReleaseFont();
    GetDebugFont()->ReleaseFont();
    LogPrintf(&g_Log, "Deleting resources completed\n");

    m_strWindowTitle.clear();
    CloseAndClear(m_hQuitEvent);
    CloseAndClear(m_hPauseEvent);
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->CloseWatch();
    return S_OK;
}

void CScreensaverApp::SetSoundsVolume(DWORD dwPercent, bool bOnly3D)
{
    const int nSetting = GetIntSetting("SoundsVolumePercentage");
    for (SoundObject* pSound : m_SoundObjects)
    {
        // Sound buffers here have no 3D control, so none is marked as 3D.
        if (pSound == nullptr || bOnly3D)
            continue;
        pSound->SetVolume(static_cast<int>(static_cast<float>(dwPercent) / 100.0f * static_cast<float>(nSetting)));
    }
}

void CScreensaverApp::ReleaseSounds()
{
    // The slots stay, empty: a second release finds nothing to do.
    for (SoundObject*& pSound : m_SoundObjects)
    {
        if (pSound == nullptr)
            continue;
        pSound->Stop();
        delete pSound;
        pSound = nullptr;
    }
    if (m_pMusicPlayer != nullptr)
    {
        m_pMusicPlayer->Stop();
        delete m_pMusicPlayer;
        m_pMusicPlayer = nullptr;
    }
}

float CScreensaverApp::GetMonitorAspectRatio()
{
    const int nChoice = GetIntSetting("MonitorAspectRatio");
    if (nChoice < 0 || nChoice >= static_cast<int>(sizeof(kMonitorAspectRatios) / sizeof(kMonitorAspectRatios[0])))
        return m_fMonitorAspectRatio;
    if (nChoice != kOwnModeAspectRatio)
        return kMonitorAspectRatios[nChoice];

    DWORD dwWidth = 0;
    DWORD dwHeight = 0;
    if (m_dwAdapter < m_dwNumAdapters && m_Adapters[m_dwAdapter].dwNumDevices > 0)
    {
        const AdapterInfo& adapter = m_Adapters[m_dwAdapter];
        const DeviceInfo& device = adapter.devices[adapter.dwCurrentDevice];
        if (device.dwCurrentMode < device.dwNumModes)
        {
            dwWidth = device.modes[device.dwCurrentMode].Width;
            dwHeight = device.modes[device.dwCurrentMode].Height;
        }
        if (m_bWindowed || dwHeight == 0)
        {
            dwWidth = adapter.d3ddmDesktop.Width;
            dwHeight = adapter.d3ddmDesktop.Height;
        }
    }
    return dwHeight > 0 ? static_cast<float>(dwWidth) / static_cast<float>(dwHeight) : m_fMonitorAspectRatio;
}

void CScreensaverApp::OnValueChanged(const std::string& /*strKey*/, const float& /*fValue*/) {}

void CScreensaverApp::LoadingStep(int /*nStep*/, int /*nTotal*/)
{
    DrawLoadingScreen(1);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void CScreensaverApp::ModifyTextureSize(const char* /*pszTextureName*/, unsigned& nWidth, unsigned& nHeight)
{
    if (m_bHighQualityTextures)
        return;
    nWidth >>= 1;
    nHeight >>= 1;
}
