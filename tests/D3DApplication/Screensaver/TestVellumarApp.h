// The product's application class for tests: its defaults and steps as the
// player has them, under a settings key of its own (unless the test wants
// the player's), with its protected state within reach.
#pragma once

#include <string>

#include "VellumarApp.h"

class TestVellumarApp : public CVellumarApp
{
public:
    explicit TestVellumarApp(const char* pszCommandLine = "", const std::string& applicationName = std::string())
        : CVellumarApp(pszCommandLine)
    {
        if (!applicationName.empty())
            m_strApplicationName = applicationName;
    }

    std::string ProductKey() const { return GetProductKey(); }

    using CVellumarApp::m_CameraSelector;
    using CScreensaverApp::GetLoadingScreenFactors;
    using CScreensaverApp::m_bActive;
    using CScreensaverApp::m_bCloseRequestedWhileLoading;
    using CScreensaverApp::m_bInputArmed;
    using CScreensaverApp::m_bMusicReady;
    using CScreensaverApp::m_bSoundsReady;
    using CScreensaverApp::m_d3dsdBackBuffer;
    using CScreensaverApp::m_dwLoadingProgress;
    using CScreensaverApp::m_dwLoadingTotal;
    using CScreensaverApp::m_fFadeLevel;
    using CScreensaverApp::m_fFPS;
    using CScreensaverApp::m_fMonitorAspectRatio;
    using CScreensaverApp::m_fScreenScaleX;
    using CScreensaverApp::m_fScreenScaleY;
    using CScreensaverApp::m_fTextScale;
    using CScreensaverApp::m_hWnd;
    using CScreensaverApp::m_KeyBindings;
    using CScreensaverApp::m_LoadingScreen;
    using CScreensaverApp::m_nShowFPS;
    using CScreensaverApp::m_pd3dDevice;
    using CScreensaverApp::m_pMainScene;
    using CScreensaverApp::m_pAppTimer;
    using CScreensaverApp::m_pMusicPlayer;
    using CScreensaverApp::m_pSplashTarget;
    using CScreensaverApp::m_pTimer;
    using CScreensaverApp::m_Settings;
    using CScreensaverApp::m_Tuning;
    using CScreensaverApp::m_SoundObjects;
    using CScreensaverApp::m_TextBatch;
};
