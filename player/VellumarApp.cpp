#include "VellumarApp.h"

#include <cctype>
#include <cmath>

#include "D3DApplication/BuildHash.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const char kProductName[] = "Vellumar";
const char kVersion[] = "1.1";
// The picture fades in from the fade colour over this many seconds.
const double kFadeInSeconds = 3.0;
const double kPi = 3.14159265358979323846;
// The evening sky behind the (not yet loaded) landscape.
const D3DCOLOR kEmptySkyColor = D3DCOLOR_XRGB(40, 80, 160);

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
    : CD3DApplication(pszCommandLine), m_BackgroundColor(kEmptySkyColor),
      m_pSceneTimer(new CLocalTimer(1.0f, 0.0, GetGlobalTimer()))
{
    m_strProductName = kProductName;
    m_strApplicationName = m_strProductName + " 3D Screensaver";
    m_strWallpaperName = m_strProductName + " 3D Animated Wallpaper";
    m_strShortName = ToLowerRunTogether(m_strProductName);
    m_strVersion = kVersion;
}

CVellumarApp::~CVellumarApp() = default;

void CVellumarApp::OpenLogFile()
{
    char strSystemFolder[MAX_PATH] = {};
    GetSystemDirectoryA(strSystemFolder, MAX_PATH);
    std::string path = std::string(strSystemFolder) + "\\" + m_strProductName + ".log";
    LogOpenFile(path.c_str());
}

HRESULT CVellumarApp::Create(HINSTANCE hInstance)
{
    // The screensaver start-up (single instance, settings, crash handling)
    // is not part of this program yet: only the log and the title are set up.
    m_strWindowTitle = m_bWallpaperMode ? m_strWallpaperName : m_strApplicationName;
    OpenLogFile();
    LogPrintf(&g_Log, "%s %s (%s %s)\n", m_strWindowTitle.c_str(), GetVersion().c_str(), __DATE__, __TIME__);
    LogPrintf(&g_Log, "Build Hash: %s\n", GetBuildHash().c_str());
    return CD3DApplication::Create(hInstance);
}

HRESULT CVellumarApp::FrameMove()
{
    const double t = m_pSceneTimer->GetTime();
    if (t < kFadeInSeconds)
        m_fFadeLevel = static_cast<float>(std::sin((t / kFadeInSeconds) * kPi * 0.5));
    return S_OK;
}

HRESULT CVellumarApp::Render()
{
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET | (m_d3dpp.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0),
                        m_BackgroundColor, 1.0f, 0);
    if (SUCCEEDED(m_pd3dDevice->BeginScene()))
    {
        UpdateScene();
        m_pd3dDevice->EndScene();
    }
    return S_OK;
}

HRESULT CVellumarApp::UpdateScene() { return S_OK; }

std::string CVellumarApp::GetAppName() { return m_strProductName; }
std::string CVellumarApp::GetShortName() { return m_strShortName; }
std::string CVellumarApp::GetVersion() { return m_strVersion; }

std::string CVellumarApp::GetBuildHash()
{
    LoadBuildHashOnce(m_strBuildHash);
    return m_strBuildHash;
}
