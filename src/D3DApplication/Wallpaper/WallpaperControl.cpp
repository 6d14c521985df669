/*
 * Turns tray and desktop messages into stops, starts and restarts of the wallpaper, working on the
 * application through WallpaperHost. Two paths to the desktop are handled: an active overlay, for
 * which desktop settings and composition are changed and put back, and a window behind the icons,
 * which is hidden and shown. StopWallpaper records in the host's flags which mutes it toggled, and
 * UnmuteWhatStopMuted uses them on the next start.
 */
#include "D3DApplication/Wallpaper/WallpaperControl.h"

#include <memory>

#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "D3DApplication/Wallpaper/DesktopComposition.h"
#include "D3DApplication/Wallpaper/DesktopWorkerSearch.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"
#include "D3DApplication/Wallpaper/TrayMenu.h"
#include "Utils/Log.h"

const char* const kWallpaperStoppedNotice = PlayerTexts::kWallpaperStopped;

namespace
{
const char kTaskbarCreatedMessage[] = "TaskbarCreated";
} // namespace

WallpaperControl::WallpaperControl(WallpaperHost& host)
    : m_Host(host), m_uTaskbarCreatedMessage(0), m_hMenuWindow(nullptr)
{
}

void WallpaperControl::SetUp(HINSTANCE hInstance)
{
    m_TrayIcon.Add(m_Host.GetWallpaperWindow(), hInstance, m_Host.GetWallpaperName());
    // Explorer broadcasts this message when it creates the taskbar. Its number is assigned at run
    // time; 0 means that registering failed.
    m_uTaskbarCreatedMessage = RegisterWindowMessageA(kTaskbarCreatedMessage);
    m_Watch.Start();
}

LRESULT WallpaperControl::OnTrayNotify(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    if (uMsg == WM_SETTINGCHANGE && wParam == SPI_SETDESKWALLPAPER)
    {
        // The message alone does not stop the wallpaper: the watch must confirm a change, and it
        // is asked only while the wallpaper is active.
        if (m_Host.IsWallpaperActive() && CheckDesktopWallpaperChange())
        {
            StopWallpaper();
            ShowTrayNotification(kWallpaperStoppedNotice, kWallpaperStoppedNoticeSeconds);
        }
        return 0;
    }
    if (uMsg == WM_DISPLAYCHANGE)
        return -1;
    if (uMsg == kTrayCallbackMessage)
    {
        // The shell passes the mouse message in lParam. Other events of the icon count as handled
        // and do nothing.
        if (lParam == WM_RBUTTONUP)
        {
            m_hMenuWindow = hWnd;
            // State and texts are read here, on the main thread; the menu's
            // thread gets only the copy.
            WallpaperHost* pHost = &m_Host;
            const TrayMenuState state = {pHost->IsWallpaperActive(), pHost->AreWallpaperSoundsOn(),
                                         pHost->IsWallpaperMusicOn(), pHost->IsAutorunWanted()};
            // The translation runs while the request is being made and is not stored in it, so
            // pHost never reaches the menu's thread.
            StartTrayMenuThread(MakeTrayMenuRequest(
                hWnd, state, [pHost](const std::string& text) { return pHost->TranslateText(text); }));
        }
        return 0;
    }
    // WM_NULL is 0 too, so without the first test a failed registration would take it for the
    // taskbar message. The result -1 lets the window procedure see the message as well.
    if (m_uTaskbarCreatedMessage != 0 && uMsg == m_uTaskbarCreatedMessage)
    {
        m_TrayIcon.Restore();
        return -1;
    }
    return -1;
}

void WallpaperControl::StopWallpaper()
{
    m_Host.SetWallpaperActive(false);
    RenderToDesktop* pDesktop = m_Host.GetRenderToDesktop();
    if (pDesktop != nullptr && pDesktop->IsActive())
    {
        pDesktop->RestoreDesktopSettings();
        // The counterpart of StartWallpaper, which switches composition off for the overlay.
        if (!IsDesktopCompositionEnabled())
            EnableDesktopComposition(true);
    }
    else if (m_Host.IsBehindIcons())
    {
        ShowWindow(m_Host.GetWallpaperWindow(), SW_HIDE);
        RefreshProgman();
    }

    // The host offers toggles, not setters, so stops and starts have to alternate: a second stop
    // in a row would flip the mute back.
    if (m_Host.AreSoundsReady() && m_Host.AreWallpaperSoundsOn())
    {
        m_Host.ToggleMuteAllSounds();
        m_Host.SoundsMutedByWallpaper() = true;
    }
    if (m_Host.HasMusicPlayer() && m_Host.IsWallpaperMusicOn())
    {
        m_Host.ToggleMusicMute();
        m_Host.MusicMutedByWallpaper() = true;
    }
}

void WallpaperControl::StartWallpaper()
{
    // Read once, before the overlay path changes it; the value decides both on a restart and on
    // switching composition off.
    const bool bComposition = IsDesktopCompositionEnabled();
    LogPrintf(&g_Log, "Start wallpaper: composition %s\n", bComposition ? "Enabled" : "Disabled");

    // A desktop resized while stopped, or composition switched off under a
    // window behind the icons: only a new player fits the new desktop.
    if (m_Host.HasDisplaySizeChanged() || (m_Host.IsBehindIcons() && !bComposition))
    {
        RestartProgram();
        UnmuteWhatStopMuted();
        return;
    }

    // Rebased before rendering becomes active, so that the time spent stopped does not reach the
    // first frame.
    m_Host.RebaseTimer();
    m_Host.SetWallpaperActive(true);
    RenderToDesktop* pDesktop = m_Host.GetRenderToDesktop();
    if (pDesktop != nullptr && pDesktop->IsActive())
    {
        // The overlay's picture is applied first, so the key colour is on the desktop when the
        // overlay appears.
        pDesktop->ApplyOverlayWallpaper();
        pDesktop->ShowWithColorKey();
        if (bComposition)
            EnableDesktopComposition(false);
    }
    else if (m_Host.IsBehindIcons())
    {
        // SW_SHOWNA shows the window without activating it, so the user's current window keeps the
        // focus.
        ShowWindow(m_Host.GetWallpaperWindow(), SW_SHOWNA);
        RefreshProgman();
    }
    UnmuteWhatStopMuted();
}

void WallpaperControl::UnmuteWhatStopMuted()
{
    // A flag is cleared only together with its toggle. If sounds are switched off in between, it
    // stays set for a later start.
    if (m_Host.AreSoundsReady() && m_Host.AreWallpaperSoundsOn() && m_Host.SoundsMutedByWallpaper())
    {
        m_Host.ToggleMuteAllSounds();
        m_Host.SoundsMutedByWallpaper() = false;
    }
    if (m_Host.HasMusicPlayer() && m_Host.IsWallpaperMusicOn() && m_Host.MusicMutedByWallpaper())
    {
        m_Host.ToggleMusicMute();
        m_Host.MusicMutedByWallpaper() = false;
    }
}

void WallpaperControl::RestartProgram()
{
    // Launched before the log closes, because LaunchWallpaperCopy still writes its outcome there.
    m_Host.StartNewPlayer();
    // The new copy writes the same log file.
    g_Log.Close();
    m_Host.CloseWallpaper();
}

void WallpaperControl::ShowTrayNotification(const std::string& text, float seconds)
{
    m_TrayIcon.ShowNotification(m_Host.GetWallpaperName(), m_Host.TranslateText(text), seconds);
}
