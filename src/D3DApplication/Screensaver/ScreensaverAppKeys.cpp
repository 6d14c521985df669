// Input of the player: the window procedure in front of the base one, the
// key bindings and their commands, the rules that end a screensaver run on
// a key, a click or a mouse move, the wallpaper's tray commands, and the
// key hooks of the debug cameras and the tuning panel.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <exception>

#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "Graphics/Screenshot.h"
#include "Graphics/TuningPanel.h"
#include "Scene/Camera.h"
#include "Scene/ControlledCamera.h"
#include "Scene/Object.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const UINT kDwmCompositionChanged = 0x031E; // WM_DWMCOMPOSITIONCHANGED
const char kControlledCameraName[] = "ControlledCamera";
const char kFirstDebugCameraName[] = "Camera01";
const char kSavedTuningFile[] = "values.txt";

// Tray menu commands of the wallpaper.
enum TrayCommand
{
    // OnTrayCommand compares these numbers with the low word of WM_COMMAND. A number not listed,
    // such as 1005, does nothing there.
    kTrayExit = 1001,
    kTrayStart = 1002,
    kTrayStop = 1003,
    kTraySettings = 1004,
    kTrayAutorun = 1006,
    kTrayRestart = 1007,
    kTrayEnableSounds = 1008,
    kTrayEnableMusic = 1009,
};

// GetKeyState sets the high bit while a key is down and the lowest bit for its toggle state. The
// mask covers the high bits only, so a toggled but released key, 0x0001, counts as up.
bool IsCtrlDown()
{
    const SHORT kDownBits = static_cast<SHORT>(0xF000);
    return (GetKeyState(VK_LCONTROL) & kDownBits) != 0 || (GetKeyState(VK_RCONTROL) & kDownBits) != 0;
}
} // namespace

// The stages run in a fixed order: no device yet, a close during loading, the desktop wallpaper's
// tray messages, the window's own messages, the reload message, then the base class. A stage that
// returns ends the handling. One that breaks lets the base class see the message too.
LRESULT CScreensaverApp::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    // Messages arrive while the window is being created, before there is a device. The handlers
    // below are not meant for that time, so Windows' default handling takes over.
    if (m_pd3dDevice == nullptr)
        return DefWindowProcA(hWnd, uMsg, wParam, lParam);

    // Closing in the middle of the scene load would release what the loader
    // is building: the close waits for the end of loading.
    if (uMsg == WM_CLOSE && m_bLoadingScene)
    {
        // Records the wish to close. Returning 0 keeps the default handling from destroying the
        // window now.
        m_bCloseRequestedWhileLoading = true;
        return 0;
    }

    if (m_bWallpaperMode && m_bDesktopTarget)
    {
        if (uMsg == kDwmCompositionChanged)
        {
            LogPrintf(&g_Log, "WM_DWMCOMPOSITIONCHANGED\n");
            ShowTrayNotification(PlayerTexts::kWallpaperStopped, 3.0f);
            m_bActive = FALSE;
            ShowWindow(m_hWnd, SW_HIDE);
            RefreshDesktop();
        }
        // A high word of 0 marks a menu command, while an accelerator would carry 1 there.
        if (uMsg == WM_COMMAND && HIWORD(wParam) == 0)
        {
            OnTrayCommand(LOWORD(wParam));
            return 0;
        }
        // A result of 0 means that the tray code has dealt with the message. Any other result
        // sends it on to the handling below.
        if (OnTrayNotify(hWnd, uMsg, wParam, lParam) == 0)
            return 0;
    }

    // In this state keys, clicks, mouse moves and activation changes have no effect here, and only
    // the destruction of the window ends the program.
    if (m_bBehindIcons)
    {
        if (uMsg == WM_DESTROY)
            CloseWindowNow();
    }
    else
    {
        switch (uMsg)
        {
        case WM_DESTROY:
            CloseWindowNow();
            break;

        case WM_ACTIVATEAPP:
            // wParam is 0 when another program becomes active. That ends the run, except for a
            // wallpaper on the desktop, which normally stays behind other programs.
            if (wParam == 0 && !(m_bWallpaperMode && m_bDesktopTarget))
            {
                char strTitle[2048] = {};
                HWND hForeground = GetForegroundWindow();
                if (hForeground != nullptr && GetWindowTextA(hForeground, strTitle, 2047) > 0)
                    LogPrintf(&g_Log, "WM_ACTIVATE received. New foreground window: %s\n", strTitle);
                CloseWindowNow();
            }
            break;

        case WM_SETCURSOR:
            if (!m_bWallpaperMode && !m_bShowCursorWhenFullscreen && !m_bWindowed)
                SetCursor(nullptr);
            // TRUE stops further cursor handling, which could otherwise bring back the cursor just
            // hidden.
            return TRUE;

        case WM_SYSCOMMAND:
            // Swallowing these keeps the system menu from closing the window and Windows from
            // starting a screensaver over this one.
            if (wParam == SC_CLOSE || wParam == SC_SCREENSAVE)
                return 0;
            break;

        case WM_KEYDOWN:
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN:
            // The result is not used, so the base class gets the message even when a binding has
            // taken the key.
            if (!m_bWallpaperMode)
                OnKeyDown(hWnd, uMsg, wParam, lParam);
            break;

        case WM_MOUSEMOVE:
            if (!m_bWallpaperMode)
                OnMouseMove(hWnd, uMsg, wParam, lParam);
            break;

        case WM_USER:
            SetMute(hWnd, uMsg, wParam, lParam);
            break;

        default:
            break;
        }
    }

    // The test for 0 is needed because 0 is also the number of WM_NULL, which would otherwise
    // reload the settings when no reload message is set.
    if (m_uReloadMessage != 0 && uMsg == m_uReloadMessage)
    {
        ReadSettings();
        IsAutorunEnabled();
    }
    return CD3DApplication::MsgProc(hWnd, uMsg, wParam, lParam);
}

void CScreensaverApp::OnTrayCommand(WORD wCommand)
{
    switch (wCommand)
    {
    case kTrayExit:
        CloseWindowNow();
        break;
    case kTrayStart:
        StartWallpaper();
        break;
    case kTrayStop:
        StopWallpaper();
        break;
    case kTraySettings:
        OpenSettingsProgram();
        break;
    case kTrayAutorun:
        m_bAutorunChanged = true;
        // SetAutorun takes no argument, so the new wish has to be stored before the call.
        m_bAutorunWanted = !m_bAutorunWanted;
        SetAutorun();
        break;
    case kTrayRestart:
        RestartProgram();
        break;
    case kTrayEnableSounds:
        ToggleWallpaperSounds();
        break;
    case kTrayEnableMusic:
        ToggleWallpaperMusic();
        break;
    default:
        break;
    }
}

// Offers the input to the bindings, then to the controlled camera, and ends the run if nobody
// takes it. True means that it was taken or swallowed.
bool CScreensaverApp::OnKeyDown(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    // With Ctrl held the bindings are skipped, so a bound key then acts like any other key.
    if (!IsCtrlDown())
    {
        for (const KeyBinding& binding : m_KeyBindings)
        {
            // Key and message must both match, which keeps a click whose wParam equals a key code
            // from firing a key binding. An action that returns false leaves the search running,
            // and the input may still end the run.
            if (static_cast<WPARAM>(binding.key) == wParam && static_cast<UINT>(binding.message) == uMsg &&
                binding.action(binding.argument))
                return true;
        }
    }

    // The controlled camera is steered by keys, so those it handles must not end the run.
    Camera* pCamera = m_pMainScene != nullptr ? m_pMainScene->GetCurrentCamera() : nullptr;
    if (pCamera != nullptr && pCamera->GetName() == kControlledCameraName &&
        pCamera->HandlesKey(static_cast<int>(wParam)))
        return true;

    // Keys of the loading time are swallowed: the first frame arms input.
    if (!m_bInputArmed)
        return true;
    // Taking a picture of the screen with the system's key must not end what is being pictured.
    if (wParam == VK_SNAPSHOT)
        return false;
    if (m_bWallpaperMode && m_bDesktopTarget)
        return false;
    CloseWindowNow();
    return false;
}

bool CScreensaverApp::OnMouseMove(HWND /*hWnd*/, UINT /*uMsg*/, WPARAM /*wParam*/, LPARAM lParam)
{
    if (!m_bInputArmed)
        return true;
    if (GetIntSetting("DisableOnMouseActivate") != 0 || (m_bWallpaperMode && m_bDesktopTarget))
        return false;

    // The signed cast matters on a desktop with monitors left of or above the origin: 0xFFF6 must
    // become -10, not 65526.
    const int32_t x = static_cast<int16_t>(LOWORD(lParam));
    const int32_t y = static_cast<int16_t>(HIWORD(lParam));
    // The first move of the run only says where the mouse is.
    if (m_nLastMouseX == -1)
        m_nLastMouseX = x;
    if (m_nLastMouseY == -1)
        m_nLastMouseY = y;
    // Windows can send a move message while the mouse stands still. After a first position of 400,
    // 300 the same position is ignored, and 401, 300 ends the run.
    if (x == m_nLastMouseX && y == m_nLastMouseY)
        return false;
    CloseWindowNow();
    return false;
}

// Has the shape of a binding action: true means the command is done, false lets the key go on
// through OnKeyDown.
bool CScreensaverApp::OnChar(int32_t nCommand)
{
    switch (nCommand)
    {
    case 'F':
        // Without a frame rate to show, the key is not taken.
        if (m_bFPSUnavailable)
            return false;
        m_bShowFPSChanged = true;
        m_nShowFPS = !m_nShowFPS;
        return true;

    case 'M':
        ToggleMuteAllSounds();
        if (m_pMusicPlayer != nullptr)
            m_pMusicPlayer->ToggleMute();
        return true;

    case 'P':
        // The timer stands still while the picture is written, so the scene does not jump ahead
        // afterwards. The catch below logs a failure and lets the code reach Resume.
        m_pTimer->Pause();
        try
        {
            Screenshot(m_dwAdapter, m_bMultiHead != FALSE, m_pd3dDevice, m_strProductName.c_str(), nullptr);
        }
        catch (const std::exception& error)
        {
            LogPrintf(&g_Log, "%s\n", error.what());
        }
        m_pTimer->Resume();
        return true;

    case 'S':
        // Not taken: the key goes on to end the screensaver, and the
        // settings program starts after the frame loop.
        m_bUserExit = 1;
        m_bOpenSettingsAtExit = true;
        return false;

    case VK_F1:
        ToggleKeyHelp();
        return true;

    // Taken without any effect here, so that the key does not end the run.
    case VK_F9:
        return true;

    default:
        return false;
    }
}

// Bindings are tried in the order they were added. If two share key and message, the later one
// gets its turn only when the earlier action returns false. The modifier argument is ignored.
void CScreensaverApp::AddKeyBinding(int32_t nKey, int32_t /*nModifier*/, int32_t nMessage, const std::string& label,
                                    const std::string& description, std::function<bool(int32_t)> action,
                                    int32_t nArgument)
{
    m_KeyBindings.push_back({nKey, nMessage, std::move(action), label, description, nArgument});
}

bool CScreensaverApp::OnDebugKey(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    if (uMsg != WM_KEYDOWN || m_pMainScene == nullptr)
        return false;
    if (wParam == VK_F1)
    {
        Camera* pCamera = nullptr;
        const Scene::ObjectNameMap& objects = m_pMainScene->GetObjectNameMap();
        // The search starts at the entry named "Camera01" and goes on through the map until an
        // object is a camera, since a name alone does not tell the type. If the name is absent the
        // loop does not run, and a null camera is set.
        for (auto it = objects.find(kFirstDebugCameraName); it != objects.end(); ++it)
        {
            if (it->second->GetType() == Object::kCamera)
            {
                pCamera = static_cast<Camera*>(it->second);
                break;
            }
        }
        m_pMainScene->SetCurrentCamera(pCamera);
        return true;
    }
    if (wParam == VK_F2)
    {
        // The current camera is passed along before the controlled one takes its place.
        m_pMainScene->SetCurrentCamera(CControlledCamera::Instance(m_pMainScene->GetCurrentCamera()));
        return true;
    }
    return false;
}

// When the control is switched off, the result is false and the message is left to others. When it
// is on, every message passed in counts as taken, though only key presses do something.
bool CScreensaverApp::OnTuningKey(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/)
{
    TuningControl::CLeaf& enabled = m_Tuning.GetLeaf("EnableControl");
    enabled.Enable();
    enabled.GetFirstValue().m_bUsed = true;
    if (!(enabled.GetFirstValue().m_fValue > 0.0f))
        return false;
    if (uMsg != WM_KEYDOWN)
        return true;
    if (wParam == VK_ESCAPE)
    {
        // Changed values are saved before the window closes, and an unchanged set does not touch
        // the file.
        if (m_Tuning.IsModified())
            m_Tuning.Save(kSavedTuningFile);
        CloseWindowNow();
    }
    GetTuningPanel().OnKey(static_cast<int>(wParam));
    return true;
}

// Builds the panel on first use and returns the same one afterwards. It is constructed on
// m_Tuning, and m_pTuningPanel owns it, so callers must not delete it.
CTuningPanel& CScreensaverApp::GetTuningPanel()
{
    if (!m_pTuningPanel)
        m_pTuningPanel.reset(new CTuningPanel(m_Tuning));
    return *m_pTuningPanel;
}
