// The settings dialog and the preview run with COM, the bar controls and the
// application module set up; the screensaver run and the password change
// need none of it.
#include "ScreensaverModes.h"

#include <objbase.h>
#include <commctrl.h>

#include "PlayerStart.h"
#include "PreviewWindow.h"
#include "SettingsAnalytics.h"
#include "SettingsDlg.h"
#include "atl/WtlAppModule.h"

namespace
{

typedef DWORD(WINAPI* PwdChangePasswordProc)(LPCSTR pszRegKeyName, HWND hWnd, DWORD dwReserved1, DWORD dwReserved2);

const char kPasswordLibrary[] = "MPR.DLL";
const char kPasswordFunction[] = "PwdChangePasswordA";
const char kPasswordRegistryKey[] = "SCRSAVE";

CAppModule g_Module;

// Handles are 32-bit values, sign-extended on 64-bit Windows.
HWND WindowFromNumber(int32_t nNumber)
{
    return reinterpret_cast<HWND>(static_cast<INT_PTR>(nNumber));
}

CSettingsDlg& SettingsDialog()
{
    static CSettingsDlg s_Dialog;
    return s_Dialog;
}

CPreviewWnd& PreviewWindow()
{
    static CPreviewWnd s_Preview;
    return s_Preview;
}

// The set-up of the two windowed modes; the results do not matter.
void StartWindowedMode(HINSTANCE hInstance)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_DEFAULT, RPC_C_IMP_LEVEL_IMPERSONATE,
                         nullptr, EOAC_NONE, nullptr);
    INITCOMMONCONTROLSEX controls = {};
    controls.dwSize = sizeof(controls);
    // Every common control class the dialogs use: the sliders and the
    // playlist's list view.
    controls.dwICC = ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES;
    InitCommonControlsEx(&controls);
    g_Module.Init(nullptr, hInstance);
}

void EndWindowedMode()
{
    // The analytics client's last hit goes out while COM and the program are up.
    ReleaseSettingsAnalytics();
    g_Module.Term();
    CoUninitialize();
}

} // namespace

void ChangeScreensaverPassword()
{
    HMODULE hLibrary = LoadLibraryA(kPasswordLibrary);
    if (!hLibrary)
        return;
    PwdChangePasswordProc pChangePassword =
        reinterpret_cast<PwdChangePasswordProc>(reinterpret_cast<void*>(GetProcAddress(hLibrary, kPasswordFunction)));
    // No owner, whatever window the switch named.
    if (pChangePassword)
        pChangePassword(kPasswordRegistryKey, nullptr, 0, 0);
    FreeLibrary(hLibrary);
}

int RunScreensaverCommandLine(HINSTANCE hInstance, const char* pszCommandLine)
{
    const ScreensaverCommand command = ParseScreensaverCommandLine(pszCommandLine);
    switch (command.mode)
    {
    case ModeSettings:
    {
        StartWindowedMode(hInstance);
        // A number that names no window (a stale or mistyped switch) would
        // keep the dialog from opening at all: it then opens without owner.
        HWND hOwner = WindowFromNumber(command.number);
        SettingsDialog().DoModal(IsWindow(hOwner) ? hOwner : nullptr);
        EndWindowedMode();
        break;
    }
    case ModePreview:
        StartWindowedMode(hInstance);
        RunPreview(g_Module, PreviewWindow(), WindowFromNumber(command.number));
        EndWindowedMode();
        break;
    case ModeRun:
        RunPlayerAndWait();
        break;
    case ModeChangePassword:
        ChangeScreensaverPassword();
        break;
    case ModeNone:
        break;
    }
    return 0;
}
