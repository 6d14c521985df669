// A screensaver application for tests: no scene of its own, its protected
// steps and state within reach, and, unless told otherwise, a product name
// of its own so that its settings key is not the player's.
#pragma once

#include <string>

#include "D3DApplication/Screensaver/ScreensaverApp.h"

// Gives tests an application object that runs the base class's own logic without any scene to
// load, update or free. The constructor passes the command line to the base and then replaces the
// three names, and the using-declarations lift protected members to public so that a test can set
// state, call one step and look at the result. Because the names change after the base constructor
// has run, a test should read name-dependent values such as ProductKey() from the finished object.
class TestScreensaverApp : public CScreensaverApp
{
public:
    // Default product name. A test that needs the settings of another product passes that name to
    // the constructor instead.
    static constexpr const char* kProductName = "VellumarTest";

    explicit TestScreensaverApp(const char* pszCommandLine = "", const std::string& productName = kProductName)
        : CScreensaverApp(pszCommandLine)
    {
        // All three names are built from the same argument, so they stay consistent: the default
        // gives "VellumarTest 3D Screensaver" and "VellumarTest 3D Animated Wallpaper".
        m_strProductName = productName;
        m_strApplicationName = productName + " 3D Screensaver";
        m_strWallpaperName = productName + " 3D Animated Wallpaper";
    }

    // Success without work lets callers that check the result carry on as if a scene were there.
    HRESULT LoadScene() override { return S_OK; }
    void OnDeleteResources() override {}
    HRESULT UpdateScene() override { return S_OK; }

    std::string ProductKey() const { return GetProductKey(); }

    using CScreensaverApp::ApplyCustomFrameRateLimit;
    using CScreensaverApp::BuildDeviceList;
    using CScreensaverApp::SetAntialiasingFromSettings;
    using CScreensaverApp::SignalPauseToWallpaper;
    using CScreensaverApp::TakeSingleInstance;

    using CScreensaverApp::m_Adapters;
    using CScreensaverApp::m_bActive;
    using CScreensaverApp::m_bWindowed;
    using CScreensaverApp::m_d3dCaps;
    using CScreensaverApp::m_pD3D;
    using CScreensaverApp::m_Tuning;
    using CScreensaverApp::m_bFPSUnavailable;
    using CScreensaverApp::m_bHighQualityTextures;
    using CScreensaverApp::m_bMusicMutedByPause;
    using CScreensaverApp::m_bSoundsMutedByPause;
    using CScreensaverApp::m_bSoundsReady;
    using CScreensaverApp::m_bVSync;
    using CScreensaverApp::m_bWallpaperMode;
    using CScreensaverApp::m_bWallpaperPaused;
    using CScreensaverApp::m_dwAntialiasingLevel;
    using CScreensaverApp::m_dwAntialiasingMode;
    using CScreensaverApp::m_fFrameRateLimit;
    using CScreensaverApp::m_fMonitorAspectRatio;
    using CScreensaverApp::m_fMonitorRefreshRate;
    using CScreensaverApp::m_bMusicReady;
    using CScreensaverApp::m_bMusicPending;
    using CScreensaverApp::m_bSoundPending;
    using CScreensaverApp::m_hPauseEvent;
    using CScreensaverApp::m_hWnd;
    using CScreensaverApp::m_pMainScene;
    using CScreensaverApp::m_hQuitEvent;
    using CScreensaverApp::m_pMusicPlayer;
    using CScreensaverApp::m_Settings;
    using CScreensaverApp::m_strShortName;
    using CScreensaverApp::m_SoundObjects;
};
