// The power calls of the system that the player's power management makes,
// behind one small interface: Wine implements almost none of them, and a test
// must never suspend the machine or switch a monitor off for real, so tests
// put a fake in place of WindowsPowerSystem.
#pragma once

#include <cstdint>

#include <windows.h>

// The values of the user power policy that the player reads.
struct PowerPolicyValues
{
    uint32_t nIdleAcAction;
    uint32_t nIdleDcAction;
    uint32_t nIdleAcFlags;
    uint32_t nIdleDcFlags;
    uint32_t nIdleAcEventCode;
    uint32_t nIdleDcEventCode;
    uint32_t nIdleTimeoutAc; // seconds, 0 = never
    uint32_t nIdleTimeoutDc;
    uint32_t nVideoTimeoutAc;
    uint32_t nVideoTimeoutDc;
};

class IPowerSystem
{
public:
    virtual ~IPowerSystem() = default;

    // SPI_SETSCREENSAVERRUNNING.
    virtual void SetScreensaverRunning(bool bRunning) = 0;
    // SPI_GETPOWEROFFTIMEOUT in seconds; 0 when the query fails.
    virtual int32_t GetPowerOffTimeout() = 0;
    // The calls below that answer false leave the reason for LastError.
    virtual bool GetCurrentPowerPolicies(PowerPolicyValues& values) = 0;
    // GetSystemPowerStatus's AC line status (0 battery, 1 AC, 255 unknown).
    virtual bool GetACLineStatus(BYTE& status) = 0;
    // Suspend, no hibernation, not forced, wake events allowed.
    virtual bool SetSuspendState() = 0;
    // The older suspend request, not forced.
    virtual bool SetSystemPowerState() = 0;
    // WM_SYSCOMMAND SC_MONITORPOWER (off) to every top-level window.
    virtual void BroadcastMonitorOff() = 0;
    // Registration for the monitor power setting; null when refused.
    virtual HANDLE RegisterMonitorPowerNotification(HWND hWnd) = 0;
    virtual void UnregisterPowerNotification(HANDLE hNotify) = 0;
    // The monitor device opened for reading; null when it cannot be opened.
    virtual HANDLE OpenMonitorDevice() = 0;
    virtual void CloseMonitorDevice(HANDLE hDevice) = 0;
    virtual bool GetDevicePowerState(HANDLE hDevice, bool& bOn) = 0;
    virtual DWORD LastError() = 0;
};

// The system's own calls.
class WindowsPowerSystem : public IPowerSystem
{
public:
    void SetScreensaverRunning(bool bRunning) override;
    int32_t GetPowerOffTimeout() override;
    bool GetCurrentPowerPolicies(PowerPolicyValues& values) override;
    bool GetACLineStatus(BYTE& status) override;
    bool SetSuspendState() override;
    bool SetSystemPowerState() override;
    void BroadcastMonitorOff() override;
    HANDLE RegisterMonitorPowerNotification(HWND hWnd) override;
    void UnregisterPowerNotification(HANDLE hNotify) override;
    HANDLE OpenMonitorDevice() override;
    void CloseMonitorDevice(HANDLE hDevice) override;
    bool GetDevicePowerState(HANDLE hDevice, bool& bOn) override;
    DWORD LastError() override;
};

// The process's one WindowsPowerSystem.
IPowerSystem& GetWindowsPowerSystem();
