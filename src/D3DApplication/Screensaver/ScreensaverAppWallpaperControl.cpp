// The wallpaper's tray icon, tray menu and desktop control: the steps the
// framework calls, carried out by the wallpaper control and the desktop
// renderer.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include "D3DApplication/Wallpaper/DesktopWorkerSearch.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Screensaver/ScreensaverWallpaperHost.h"
#include "D3DApplication/Screensaver/SettingsProgramLaunch.h"
#include "D3DApplication/Wallpaper/WallpaperControl.h"

namespace
{
const char kSettingsProgramExtension[] = ".scr";
}

// When a desktop renderer is already active, it gets its overlay wallpaper applied before the
// control is set up. The host comes next because the control is constructed from it. Until this
// has run, the methods below meet a null control and fall back to doing nothing or to a fixed
// answer.
void CScreensaverApp::SetUpWallpaperControl()
{
    if (m_pRenderToDesktop != nullptr && m_pRenderToDesktop->IsActive())
        m_pRenderToDesktop->ApplyOverlayWallpaper();
    m_pWallpaperHost.reset(new ScreensaverWallpaperHost(*this));
    m_pWallpaperControl.reset(new WallpaperControl(*m_pWallpaperHost));
    m_pWallpaperControl->SetUp(g_hInstance);
}

// Without a control the answer is -1, the value that stands for a notification nobody handled
// here.
LRESULT CScreensaverApp::OnTrayNotify(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    return m_pWallpaperControl != nullptr ? m_pWallpaperControl->OnTrayNotify(hWnd, uMsg, wParam, lParam) : -1;
}

void CScreensaverApp::ShowTrayNotification(const std::string& text, float fSeconds)
{
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->ShowTrayNotification(text, fSeconds);
}

void CScreensaverApp::StartWallpaper()
{
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->StartWallpaper();
}

// Unlike StartWallpaper, this has a fallback: with no control the active flag is cleared directly,
// so a stop still takes effect.
void CScreensaverApp::StopWallpaper()
{
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->StopWallpaper();
    else
        m_bActive = FALSE;
}

// The leading "::" picks the free function; inside this class the plain name would find this
// method instead.
void CScreensaverApp::OpenSettingsProgram()
{
    ::OpenSettingsProgram(m_strApplicationName + kSettingsProgramExtension);
}

void CScreensaverApp::RestartProgram()
{
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->RestartProgram();
}

bool CScreensaverApp::CheckDesktopWallpaperChange()
{
    return m_pWallpaperControl != nullptr && m_pWallpaperControl->CheckDesktopWallpaperChange();
}

void CScreensaverApp::RefreshDesktop() { RefreshProgman(); }

// True says only that a desktop renderer exists, not that the frame arrived there.
bool CScreensaverApp::PresentToDesktop()
{
    if (m_pRenderToDesktop == nullptr)
        return false;
    RenderToDesktop();
    return true;
}

// Run calls this after the frame loop, for a wallpaper that drew to the desktop. The tray icon
// goes first, while the desktop renderer still exists.
void CScreensaverApp::ReleaseDesktopAfterRun()
{
    if (m_pWallpaperControl != nullptr)
        m_pWallpaperControl->RemoveTrayIcon();
    // Also gives the user's wallpaper, style and background colour back.
    ReleaseDesktopRenderer();
}
