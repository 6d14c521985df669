// The screensaver and animated-wallpaper application over the Direct3D
// application object: one instance per mode, the start-up sequence, the
// user's settings, display modes, keys and mouse, sound set-up, the
// scene-independent device objects, the loading screen and the overlays of
// every frame. The product's class derives from it and supplies the scene
// (LoadScene, UpdateScene) and its hardware-dependent defaults.
//
// The operations are spread over files by responsibility:
//   ScreensaverApp.cpp               construction, destruction, names
//   ScreensaverAppInstance.cpp       named objects, take-over, pause protocol
//   ScreensaverAppStartup.cpp        Create, Run, the settings program
//   ScreensaverAppSettings.cpp       settings tree, language, translation
//   ScreensaverAppDisplayModes.cpp   display modes, antialiasing, filtering, fonts
//   ScreensaverAppKeys.cpp           window procedure, keys, mouse, bindings
//   ScreensaverAppSound.cpp          sound set-up and the wallpaper switches
//   ScreensaverAppDeviceObjects.cpp  device objects, shutdown, engine hooks
//   ScreensaverAppLoadingScreen.cpp  loading screen and key help
//   ScreensaverAppOverlays.cpp       the per-frame drawing with its overlays
//   ScreensaverAppAutorun.cpp        the user's Run value of the wallpaper
//   ScreensaverAppWallpaperControl.cpp  tray icon, tray menu, starting and
//                                    stopping the wallpaper on the desktop
//   ScreensaverAppInstalledFiles.cpp files the installer placed, the scene
//                                    pack kept outside the resources
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>
#include <shellapi.h>
#include <d3dx9math.h>

#include "Audio/SoundObject.h"
#include "D3DApplication/Framework/D3DApplication.h"
#include "D3DApplication/Screensaver/KeyBinding.h"
#include "Effects/Map.h"
#include "Graphics/CachedText.h"
#include "Graphics/Font.h"
#include "Scene/Scene.h"
#include "Utils/SettingsRanges.h"
#include "Utils/SettingsTree.h"
#include "Utils/TuningControl.h"

class CDeviceStateCache;
class CLocalTimer;
class CMusicPlayer;
class CTuningPanel;
class ScreensaverWallpaperHost;
class WallpaperControl;

// What the loading screen keeps between its calls.
struct LoadingScreenState
{
    LoadingScreenState();
    void ReleasePicture();

    BYTE lastPercent; // 255 until the first drawing
    bool bDrawnOnce;
    double dLastDrawTime; // seconds
    IDirect3DTexture9* pPicture;
    RECT pictureRect;
    bool bPictureLookedFor;
    float fLowestBottom; // fixed at the first placement
};

// What the key help as notices keeps between presses.
struct KeyHelpState
{
    KeyHelpState();
    ~KeyHelpState();

    bool bNeverShown;
    std::unique_ptr<CLocalTimer> pClock; // made on the first press
    float fLastStartOffset;
    float fLastDuration;
};

// Read from the tuning tree once, at the first frame: later changes on the
// panel do not reach the frame.
struct FrameTuning
{
    bool bPanelDrawn;
    float fShadowShiftX;
    float fShadowShiftY;
    D3DXCOLOR logoColour;
};

struct FrameState
{
    bool bFirstFrame = true;
    bool bFirstRatedFrame = true;
    bool bTuningRead = false;
    FrameTuning tuning = {};
};

// Names of the named kernel objects of one mode.
struct InstanceObjectNames
{
    const char* pszMutex;
    const char* pszQuitEvent;
};

class CScreensaverApp : public CD3DApplication,
                        public TuningControl::CChangeHandler,
                        public Scene::CLoadingProgressHandler,
                        public SoundObject::CLoadingProgressHandler,
                        public Map::CTextureSizeModifier
{
public:
    explicit CScreensaverApp(const char* pszCommandLine);
    ~CScreensaverApp() override;

    // CD3DApplication.
    HRESULT OneTimeSceneInit() override;
    HRESULT InitDeviceObjects() override;
    HRESULT RestoreDeviceObjects() override;
    HRESULT Render() override;
    HRESULT DeleteDeviceObjects() override;
    void PollEvents() override;
    void SelectDisplayModes(DWORD dwAdapter) override;
    HRESULT Create(HINSTANCE hInstance) override;
    INT Run() override;
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    std::string TranslateText(const std::string& text) override;
    std::string GetAppName() override;
    std::string GetShortName() override;
    std::string GetVersion() override;
    std::string GetLanguage() override;
    std::string GetBuildHash() override;

    // The screensaver application's own steps.
    virtual void DrawLoadingScreen(DWORD dwUnits);
    virtual void DrawHelp(D3DCOLOR colour, DWORD x, DWORD y, DWORD dwLineHeight);
    virtual int GetNoticeState();
    virtual void ToggleKeyHelp();
    // The full path of the first place the product may be installed in that
    // holds the file (the program's folder, the installer's registry folders,
    // the program-files folder), or an empty text. Only a plain file name is
    // looked up; registry folders count only as full paths without "..".
    virtual std::string FindInstalledFile(const std::string& name);
    // The folder, with its trailing "\", of the scene pack kept as
    // "<short name>.sss". When it is nowhere, the program starts again with
    // "/SHOWNORES" (which tells the user) and this one ends; an empty text
    // only when that restart could not be started.
    virtual std::string FindExternalScenePack();
    virtual bool OnKeyDown(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool OnMouseMove(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool SetMute(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool OnDebugKey(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool OnTuningKey(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Loads the product's scene, sets the loading total first.
    virtual HRESULT LoadScene() = 0;
    virtual void InitSound();
    virtual HRESULT ReadSettings();
    virtual void SetDefaultSettings();
    virtual void SetSoundsVolume(DWORD dwPercent, bool bOnly3D);
    virtual void ReleaseSounds();
    // Called by DeleteDeviceObjects before anything is released.
    virtual void OnDeleteResources() = 0;
    virtual void UpdateSoundListener();
    // Draws the product's scene inside the frame's BeginScene/EndScene.
    virtual HRESULT UpdateScene() = 0;
    virtual void ApplyTextureFiltering();
    virtual bool OnChar(int32_t nCommand);
    virtual void AddKeyBinding(int32_t nKey, int32_t nModifier, int32_t nMessage, const std::string& label,
                               const std::string& description, std::function<bool(int32_t)> action,
                               int32_t nArgument);

    // Engine interfaces.
    void OnValueChanged(const std::string& strKey, const float& fValue) override;
    void LoadingStep(int nStep, int nTotal);
    // The scene's and the sound loader's progress: one loading step each.
    void OnLoadingProgress(int nItem, int nTotal) override { LoadingStep(nItem, nTotal); }
    void ModifyTextureSize(const char* pszTextureName, unsigned& nWidth, unsigned& nHeight) override;

    // Tray commands of the wallpaper.
    void ToggleWallpaperSounds();
    void ToggleWallpaperMusic();
    bool AreWallpaperSoundsOn();
    bool IsWallpaperMusicOn();

    // The user's Run value of the wallpaper.
    void IsAutorunEnabled();
    void SetAutorun();
    std::string BuildAutorunCommand();

    float GetMonitorAspectRatio();

    // Ends every other process of this program that runs in the same mode.
    void TerminateOtherInstances();

    // Case-sensitive search anywhere in the text; a command line shorter
    // than 2 characters holds no switch.
    static bool HasSwitch(const char* pszCommandLine, const char* pszSwitch);
    // "/w": the command line starts the wallpaper.
    static bool IsWallpaperCommandLine(const char* pszCommandLine);
    // The names of the mode's mutex and quit event.
    static InstanceObjectNames GetInstanceObjectNames(bool bWallpaperMode);
    // An integer setting; a missing entry or one of another kind reads as 0.
    int GetIntSetting(const std::string& strName) const;
    // The check of the ranges of every integer setting the player reads.
    static SettingsRangeCheck PlayerSettingsRangeCheck();
    // The text-size factor for a back buffer of that width.
    float GetTextScaleFactor(UINT nBackBufferWidth) const;

protected:
    // Steps of Create.
    HRESULT TakeSingleInstance();
    void SignalPauseToWallpaper();
    void OpenLogFile();
    // Where the log goes ("LogsRootDir" or the system folder); empty when
    // "DisableLogging" is "1".
    std::string LogFilePath() const;
    void LogHeader();
    void SetAntialiasingFromSettings();
    // Steps of Run.
    void StartSettingsProgram();
    // Steps of InitDeviceObjects.
    void BindDebugTuningValues();
    void ApplyGamma();
    void AddKeyBindings();
    void ApplyCustomFrameRateLimit();
    void CreateSplashTarget();
    void LoadFonts();
    // Steps of Render.
    void AddFrameRateText();
    void DrawTuningPanel();
    void FinishFirstFrame();
    // The product key of the settings, "Software\Corvanta\<application name>".
    std::string GetProductKey() const;
    // Ends the run as the user asked: no further frame, then WM_CLOSE.
    void CloseWindowNow();
    // Loading-screen layout: 800 x 600 virtual units on the window.
    void GetLoadingScreenFactors(float& fHorizontal, float& fVertical) const;
    // A tray menu command of the wallpaper.
    void OnTrayCommand(WORD wCommand);
    void ToggleWallpaperSwitch(const char* pszSetting, bool bWasOn, const std::function<void()>& toggleMute,
                               bool& bMutedByPause);
    CTuningPanel& GetTuningPanel();

    // Wallpaper control: the tray icon and menu, starting and stopping, the
    // desktop picture's watch and the frame handed to the desktop.
    void SetUpWallpaperControl();
    // 0 when the message was the tray's, -1 when the window procedure goes on.
    LRESULT OnTrayNotify(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    void ShowTrayNotification(const std::string& text, float fSeconds);
    void StartWallpaper();
    void StopWallpaper();
    void OpenSettingsProgram();
    void RestartProgram();
    // True when the user has set another desktop picture.
    bool CheckDesktopWallpaperChange();
    // Asks the desktop to draw its own picture again.
    void RefreshDesktop();
    // True when the frame went to the desktop instead of being presented.
    bool PresentToDesktop();
    // After the wallpaper's last frame: the tray icon goes, the user's
    // desktop comes back, the desktop renderer's objects go, and desktop
    // composition comes back on.
    void ReleaseDesktopAfterRun();

    // Names.
    std::string m_strProductName;
    std::string m_strApplicationName;
    std::string m_strWallpaperName;
    std::string m_strShortName;
    std::string m_strVersion;
    std::string m_strBuildHash;

    // Named objects of the mode.
    HANDLE m_hInstanceMutex;
    HANDLE m_hQuitEvent;
    HANDLE m_hPauseEvent;
    BOOL m_bWallpaperPaused;
    bool m_bAutorunSwitch; // "/a" on the command line

    // Overlay text.
    Font m_Font;
    CachedText m_TextBatch;
    float m_fTextScale;
    float m_TextColor[4];

    // Scene and sound.
    Scene* m_pMainScene;
    CMusicPlayer* m_pMusicPlayer;
    std::vector<SoundObject*> m_SoundObjects;
    bool m_bSoundPending;
    bool m_bMusicPending;
    bool m_bSoundsReady;
    bool m_bMusicReady;
    bool m_bSoundsMutedByPause;
    bool m_bMusicMutedByPause;

    SettingsTree m_Settings;
    // Keeps every setting the player reads inside its range; remembers what
    // it has logged, so that a reading again says nothing new.
    SettingsRangeCheck m_SettingsRangeCheck;
    float m_fGammaFactor;
    int m_nShowFPS;
    bool m_bShowFPSChanged;
    CDeviceStateCache* m_pStateCache;
    std::unique_ptr<CLocalTimer> m_pApplicationTimer;
    bool m_bFPSUnavailable;
    DWORD m_dwLoadingProgress;
    DWORD m_dwLoadingTotal;
    float m_fMonitorAspectRatio;
    D3DVIEWPORT9 m_SavedViewport;
    float m_TextScaleByWidth[4];
    D3DCOLOR m_BackgroundColor;
    bool m_bInputArmed;
    int m_bHighQualityTextures;
    bool m_bOpenSettingsAtExit;
    UINT m_uReloadMessage;
    TuningControl m_Tuning;
    int32_t m_nLastMouseX;
    int32_t m_nLastMouseY;
    std::vector<KeyBinding> m_KeyBindings;

    // Frame statistics.
    int m_nFrameCount;
    float m_fLowestFPS;
    float m_fHighestFPS;
    float m_fFPSStartTime;

    // A WM_CLOSE came while the scene loaded: the run ends once loading has
    // finished, through the normal shutdown.
    bool m_bCloseRequestedWhileLoading;
    bool m_bLoadingScene;
    LoadingScreenState m_LoadingScreen;
    KeyHelpState m_KeyHelp;
    FrameState m_Frame;
    std::unique_ptr<CTuningPanel> m_pTuningPanel;

    // Wallpaper control: the autorun wish here, the tray icon, its menu and
    // the desktop wallpaper watch in the control, which reaches this object
    // through its host.
    bool m_bAutorunWanted;
    bool m_bAutorunChanged;
    std::unique_ptr<ScreensaverWallpaperHost> m_pWallpaperHost;
    std::unique_ptr<WallpaperControl> m_pWallpaperControl;
    friend class ScreensaverWallpaperHost;
};
