// The wallpaper's start with Windows: the user's Run value holds the
// player's quoted path and " /w" while autorun is on, an empty text while
// it is off.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include "D3DApplication/Wallpaper/AutorunValue.h"

std::string CScreensaverApp::BuildAutorunCommand() { return ::BuildAutorunCommand(); }

void CScreensaverApp::IsAutorunEnabled() { ReadAutorunValue(m_bAutorunWanted); }

void CScreensaverApp::SetAutorun()
{
    if (m_bAutorunChanged)
        WriteAutorunValue(m_bAutorunWanted);
}
