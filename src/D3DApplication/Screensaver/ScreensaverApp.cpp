// Construction of the screensaver application from its command line, its
// destruction, and the names it answers with.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "Audio/MusicPlayer.h"
#include "D3DApplication/Framework/BuildHash.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "D3DApplication/Screensaver/ScreensaverWallpaperHost.h"
#include "D3DApplication/Wallpaper/WallpaperControl.h"
#include "Graphics/TuningPanel.h"
#include "Utils/Registry.h"
#include "Utils/Timer.h"

namespace
{
const char kWallpaperSwitch[] = "/w";
const char kAutorunSwitch[] = "/a";
const char kDefaultProductName[] = "Simple";
const char kDefaultShortName[] = "simple";
const char kApplicationNameSuffix[] = " 3D Screensaver";
const float kWallpaperFrameRateLimit = 25.0f;
const float kDefaultMonitorAspectRatio = 4.0f / 3.0f;
// Text-size factors for back buffers up to 640, 800, 1024 and 1280 pixels.
const float kTextScaleByWidth[4] = {1.5f, 1.35f, 1.2f, 1.1f};

// "major.minor" of the program file's version block; false when it has none.
bool ReadProgramVersion(std::string& version)
{
    // Zeroed and filled to at most MAX_PATH - 1 characters, so the path stays terminated even when
    // it is cut short.
    char strPath[MAX_PATH] = {};
    if (GetModuleFileNameA(nullptr, strPath, MAX_PATH - 1) == 0)
        return false;
    DWORD dwHandle = 0;
    const DWORD dwSize = GetFileVersionInfoSizeA(strPath, &dwHandle);
    if (dwSize == 0)
        return false;
    std::vector<char> block(dwSize);
    if (!GetFileVersionInfoA(strPath, 0, dwSize, block.data()))
        return false;
    VS_FIXEDFILEINFO* pInfo = nullptr;
    UINT nLength = 0;
    // The root block "\" holds the fixed version numbers. pInfo points into block, so it is valid
    // only while block lives.
    if (!VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&pInfo), &nLength) || pInfo == nullptr)
        return false;
    char text[32];
    // The high word is the major number, the low word the minor: 0x00020005 gives "2.5".
    std::snprintf(text, sizeof(text), "%u.%u", static_cast<unsigned>(HIWORD(pInfo->dwFileVersionMS)),
                  static_cast<unsigned>(LOWORD(pInfo->dwFileVersionMS)));
    version = text;
    return true;
}
} // namespace

// The application name is put together from m_strProductName, which works because the class
// declares the product name first; members are initialised in declaration order, not in the order
// listed here. With the defaults it becomes "Simple 3D Screensaver".
CScreensaverApp::CScreensaverApp(const char* pszCommandLine)
    : CD3DApplication(pszCommandLine), m_strProductName(kDefaultProductName),
      m_strApplicationName(m_strProductName + kApplicationNameSuffix), m_strShortName(kDefaultShortName),
      m_hInstanceMutex(nullptr), m_hQuitEvent(nullptr), m_hPauseEvent(nullptr), m_bWallpaperPaused(FALSE),
      m_bAutorunSwitch(false), m_fTextScale(1.0f), m_TextColor(), m_pMainScene(nullptr), m_pMusicPlayer(nullptr),
      m_bSoundPending(true), m_bMusicPending(true), m_bSoundsReady(false), m_bMusicReady(false),
      m_bSoundsMutedByPause(false), m_bMusicMutedByPause(false),
      m_SettingsRangeCheck(PlayerSettingsRangeCheck()), m_fGammaFactor(1.0f), m_nShowFPS(0),
      m_bShowFPSChanged(false), m_pStateCache(nullptr),
      m_pApplicationTimer(new CLocalTimer(1.0f, 0.0, GetGlobalTimer())), m_bFPSUnavailable(true),
      m_dwLoadingProgress(0), m_dwLoadingTotal(0), m_fMonitorAspectRatio(kDefaultMonitorAspectRatio),
      m_SavedViewport(), m_BackgroundColor(D3DCOLOR_ARGB(0xFF, 0, 0, 0)), m_bInputArmed(false),
      m_bHighQualityTextures(1), m_bOpenSettingsAtExit(false), m_uReloadMessage(0), m_nLastMouseX(-1),
      m_nLastMouseY(-1), m_nFrameCount(0), m_fLowestFPS(0.0f), m_fHighestFPS(0.0f), m_fFPSStartTime(0.0f),
      m_bCloseRequestedWhileLoading(false), m_bLoadingScene(false), m_bAutorunWanted(false),
      m_bAutorunChanged(false)
{
    std::memcpy(m_TextScaleByWidth, kTextScaleByWidth, sizeof(m_TextScaleByWidth));
    m_TextBatch.SetFont(&m_Font);

    // The mode comes first: the frame-rate limit, the frame-rate display and the autorun step
    // below depend on it.
    m_bWallpaperMode = IsWallpaperCommandLine(pszCommandLine) ? 1 : 0;
    m_bAutorunSwitch = HasSwitch(pszCommandLine, kAutorunSwitch);

    m_dwCreationWidth = static_cast<DWORD>(GetSystemMetrics(SM_CXSCREEN));
    m_dwCreationHeight = static_cast<DWORD>(GetSystemMetrics(SM_CYSCREEN));

    if (m_bWallpaperMode)
        m_fFrameRateLimit = kWallpaperFrameRateLimit;

    // The wallpaper never offers the frame rate, whatever the maker's flag says. InitDeviceObjects
    // then leaves out the F key and keeps m_nShowFPS at 0.
    m_bFPSUnavailable = m_bWallpaperMode || !IsMakerFlagOn(kEnableShowFPSValue);

    std::string vsync;
    // A value that cannot be read leaves m_bVSync as it was; one that can turns it on only for
    // exactly "1", and any other text turns it off.
    if (SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, kEnableVSyncValue, vsync, true)))
        m_bVSync = vsync == "1" ? 1 : 0;

    // The result is not needed: on failure m_strVersion simply stays empty.
    ReadProgramVersion(m_strVersion);

    if (m_bWallpaperMode && m_bAutorunSwitch)
    {
        // SetAutorun writes m_bAutorunWanted, and only while m_bAutorunChanged is set, so both are
        // set before the call. Clearing them afterwards keeps a later SetAutorun from writing
        // again without a new change.
        m_bAutorunWanted = true;
        m_bAutorunChanged = true;
        SetAutorun();
        m_bAutorunWanted = false;
        m_bAutorunChanged = false;
    }
}

CScreensaverApp::~CScreensaverApp()
{
    // Handles and device objects went with DeleteDeviceObjects; what is left
    // are the wallpaper control, the texts, tables and the batch.
    m_pWallpaperControl.reset();
    m_KeyBindings.clear();
    m_Settings.Clear();
    m_TextBatch.Clear();
    m_Font.Release();
}

bool CScreensaverApp::HasSwitch(const char* pszCommandLine, const char* pszSwitch)
{
    // The null test must come first, since strlen cannot take null. The match is by substring:
    // "/wide" also counts as "/w", while "/W" does not.
    return pszCommandLine != nullptr && std::strlen(pszCommandLine) >= 2 &&
           std::strstr(pszCommandLine, pszSwitch) != nullptr;
}

bool CScreensaverApp::IsWallpaperCommandLine(const char* pszCommandLine)
{
    return HasSwitch(pszCommandLine, kWallpaperSwitch);
}

std::string CScreensaverApp::GetAppName() { return m_strProductName; }
std::string CScreensaverApp::GetShortName() { return m_strShortName; }
std::string CScreensaverApp::GetVersion() { return m_strVersion; }

std::string CScreensaverApp::GetBuildHash()
{
    LoadBuildHashOnce(m_strBuildHash);
    return m_strBuildHash;
}

std::string CScreensaverApp::GetProductKey() const
{
    // Built on the application name, not the shorter product name; DeleteDeviceObjects stores
    // "ShowFPS" under this key.
    return kProductKeyPrefix + m_strApplicationName;
}

float CScreensaverApp::GetTextScaleFactor(UINT nBackBufferWidth) const
{
    // Ascending and inclusive, as the first limit that fits wins: a width of 800 gives 1.35, 801
    // gives 1.2, and anything above 1280 falls through to 1.0.
    const UINT kWidthLimits[4] = {640, 800, 1024, 1280};
    for (int i = 0; i < 4; ++i)
    {
        if (nBackBufferWidth <= kWidthLimits[i])
            return m_TextScaleByWidth[i];
    }
    return 1.0f;
}

void CScreensaverApp::CloseWindowNow()
{
    m_bActive = FALSE;
    // Posted rather than sent, so the caller finishes first; InitDeviceObjects relies on this to
    // return before the window handles the close.
    PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
}
