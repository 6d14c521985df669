// Stand-in for the wallpaper's tray icon, tray menu and desktop control: what the framework calls, doing nothing yet.
#include "D3DApplication/ScreensaverApp.h"

void CScreensaverApp::SetUpWallpaperControl() {}

LRESULT CScreensaverApp::OnTrayNotify(HWND /*hWnd*/, UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM /*lParam*/)
{
    return -1;
}

void CScreensaverApp::ShowTrayNotification(const std::string& /*text*/, float /*fSeconds*/) {}

void CScreensaverApp::StartWallpaper() {}

void CScreensaverApp::StopWallpaper()
{
    m_bActive = FALSE;
}

void CScreensaverApp::OpenSettingsProgram() {}

void CScreensaverApp::RestartProgram() {}

bool CScreensaverApp::CheckDesktopWallpaperChange()
{
    return false;
}

void CScreensaverApp::RefreshDesktop() {}

bool CScreensaverApp::PresentToDesktop()
{
    return false;
}
