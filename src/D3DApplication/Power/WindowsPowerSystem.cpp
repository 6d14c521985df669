// The power calls of the system (user32, kernel32 and powrprof).
#include "D3DApplication/Power/PowerSystem.h"

#include <powrprof.h>

namespace
{
// GUID_MONITOR_POWER_ON: the monitor's power state as a 32-bit value.
const GUID kMonitorPowerOnSetting = {0x02731015, 0x4510, 0x4526, {0x99, 0xE6, 0xE5, 0xA1, 0x7E, 0xBD, 0x1A, 0xEA}};
// With the escapes resolved this is \\.\LCD, the Win32 device form of a path, which CreateFileA
// opens as a device and not as a file.
const char kMonitorDeviceName[] = "\\\\.\\LCD";
// The lParam of SC_MONITORPOWER: 2 is off, 1 is low power and -1 is on.
const LPARAM kMonitorPowerOff = 2;
} // namespace

void WindowsPowerSystem::SetScreensaverRunning(bool bRunning)
{
    BOOL bWasRunning = FALSE;
    // bWasRunning only receives the previous state, which is dropped.
    SystemParametersInfoA(SPI_SETSCREENSAVERRUNNING, bRunning ? TRUE : FALSE, &bWasRunning, 0);
}

int32_t WindowsPowerSystem::GetPowerOffTimeout()
{
    INT nSeconds = 0;
    if (!SystemParametersInfoA(SPI_GETPOWEROFFTIMEOUT, 0, &nSeconds, 0))
        return 0;
    return nSeconds;
}

bool WindowsPowerSystem::GetCurrentPowerPolicies(PowerPolicyValues& values)
{
    GLOBAL_POWER_POLICY global = {};
    POWER_POLICY policy = {};
    // The leading :: is needed here and in the wrappers below that share a Win32 function's name;
    // without it the name would find the member itself. On failure values stays as the caller
    // passed it.
    if (!::GetCurrentPowerPolicies(&global, &policy))
        return false;
    const USER_POWER_POLICY& user = policy.user;
    values.nIdleAcAction = static_cast<uint32_t>(user.IdleAc.Action);
    values.nIdleDcAction = static_cast<uint32_t>(user.IdleDc.Action);
    values.nIdleAcFlags = user.IdleAc.Flags;
    values.nIdleDcFlags = user.IdleDc.Flags;
    values.nIdleAcEventCode = user.IdleAc.EventCode;
    values.nIdleDcEventCode = user.IdleDc.EventCode;
    values.nIdleTimeoutAc = user.IdleTimeoutAc;
    values.nIdleTimeoutDc = user.IdleTimeoutDc;
    values.nVideoTimeoutAc = user.VideoTimeoutAc;
    values.nVideoTimeoutDc = user.VideoTimeoutDc;
    return true;
}

bool WindowsPowerSystem::GetACLineStatus(BYTE& status)
{
    SYSTEM_POWER_STATUS powerStatus = {};
    if (!::GetSystemPowerStatus(&powerStatus))
        return false;
    status = powerStatus.ACLineStatus;
    return true;
}

bool WindowsPowerSystem::SetSuspendState()
{
    return ::SetSuspendState(FALSE, FALSE, FALSE) != FALSE;
}

bool WindowsPowerSystem::SetSystemPowerState()
{
    // TRUE chooses suspend here, while SetSuspendState above chooses it with FALSE as its first
    // argument.
    return ::SetSystemPowerState(TRUE, FALSE) != FALSE;
}

void WindowsPowerSystem::BroadcastMonitorOff()
{
    // SendNotifyMessageA does not wait for windows of other threads, so a hung program cannot
    // block the player. Windows of the calling thread handle the message before the call returns.
    SendNotifyMessageA(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, kMonitorPowerOff);
}

HANDLE WindowsPowerSystem::RegisterMonitorPowerNotification(HWND hWnd)
{
    // Changes of the setting then reach hWnd as WM_POWERBROADCAST messages, so the window must
    // outlive the registration.
    return ::RegisterPowerSettingNotification(hWnd, &kMonitorPowerOnSetting, DEVICE_NOTIFY_WINDOW_HANDLE);
}

void WindowsPowerSystem::UnregisterPowerNotification(HANDLE hNotify)
{
    ::UnregisterPowerSettingNotification(static_cast<HPOWERNOTIFY>(hNotify));
}

HANDLE WindowsPowerSystem::OpenMonitorDevice()
{
    HANDLE hDevice = CreateFileA(kMonitorDeviceName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // CreateFileA reports failure as INVALID_HANDLE_VALUE, which is not null; it is turned into
    // null because the callers test for that.
    return hDevice == INVALID_HANDLE_VALUE ? nullptr : hDevice;
}

void WindowsPowerSystem::CloseMonitorDevice(HANDLE hDevice)
{
    CloseHandle(hDevice);
}

bool WindowsPowerSystem::GetDevicePowerState(HANDLE hDevice, bool& bOn)
{
    BOOL bState = FALSE;
    if (!::GetDevicePowerState(hDevice, &bState))
        return false;
    // bOn is written only on success, so the caller must check the answer before using it.
    bOn = bState != FALSE;
    return true;
}

DWORD WindowsPowerSystem::LastError()
{
    return ::GetLastError();
}

IPowerSystem& GetWindowsPowerSystem()
{
    // Built on the first call and shared from then on; UsePowerSystem falls back to it when given
    // null.
    static WindowsPowerSystem system;
    return system;
}
