// A power system for tests: answers from its fields and counts the calls
// that would suspend the machine or switch the monitor off.
#pragma once

#include "D3DApplication/Power/PowerSystem.h"

// Stands in for the system's power calls: answers come from public fields, and requests are only
// recorded, so nothing is really suspended or switched off. A test sets the answer fields before
// the application calls in, then reads the counters and handles. The defaults make the calls
// succeed. A query or suspend request told to fail returns false and leaves its own error code for
// LastError.
class FakePowerSystem : public IPowerSystem
{
public:
    void SetScreensaverRunning(bool bRunning) override { m_bScreensaverRunning = bRunning; }
    int32_t GetPowerOffTimeout() override { return m_nPowerOffTimeout; }
    bool GetCurrentPowerPolicies(PowerPolicyValues& values) override
    {
        // On failure the caller's values stay untouched.
        if (!m_bPoliciesAnswer)
            return Fail(kPoliciesError);
        values = m_Policy;
        return true;
    }
    bool GetACLineStatus(BYTE& status) override
    {
        if (!m_bPowerStatusAnswers)
            return Fail(kPowerStatusError);
        status = m_ACLineStatus;
        return true;
    }
    bool SetSuspendState() override
    {
        // Counted before the answer is chosen, so refused requests count too.
        ++m_nSuspendRequests;
        // Fail runs only when the flag is false, so a success leaves the last error as it was.
        return m_bSuspendSucceeds || Fail(kSuspendError);
    }
    bool SetSystemPowerState() override
    {
        ++m_nSystemPowerStateRequests;
        return m_bSystemPowerStateSucceeds || Fail(kSystemPowerStateError);
    }
    void BroadcastMonitorOff() override { ++m_nMonitorOffBroadcasts; }
    HANDLE RegisterMonitorPowerNotification(HWND hWnd) override
    {
        // Recorded even when the registration is then refused.
        m_hRegisteredWindow = hWnd;
        return m_bRegistrationSucceeds ? kNotifyHandle : nullptr;
    }
    void UnregisterPowerNotification(HANDLE hNotify) override { m_hUnregistered = hNotify; }
    HANDLE OpenMonitorDevice() override { return m_bMonitorDeviceOpens ? kMonitorDevice : nullptr; }
    void CloseMonitorDevice(HANDLE hDevice) override { m_hClosedDevice = hDevice; }
    bool GetDevicePowerState(HANDLE, bool& bOn) override
    {
        ++m_nDeviceStateQueries;
        // On failure bOn keeps the value the caller gave it.
        if (!m_bDeviceStateAnswers)
            return Fail(kDeviceStateError);
        bOn = m_bMonitorReportedOn;
        return true;
    }
    DWORD LastError() override { return m_dwLastError; }

    // Distinct error codes, so that a log line shows which call failed.
    static const DWORD kPoliciesError = 50;
    static const DWORD kPowerStatusError = 51;
    static const DWORD kSuspendError = 52;
    static const DWORD kSystemPowerStateError = 53;
    static const DWORD kDeviceStateError = 54;
    // Defined below the class, because a reinterpret_cast cannot be used in a constant expression.
    static HANDLE const kNotifyHandle;
    static HANDLE const kMonitorDevice;

    // Answers.
    int32_t m_nPowerOffTimeout = 0;
    bool m_bPoliciesAnswer = true;
    PowerPolicyValues m_Policy = {};
    bool m_bPowerStatusAnswers = true;
    // 1 is the Win32 value for mains power, which goes with the Ac timeouts the tests set.
    BYTE m_ACLineStatus = 1;
    bool m_bSuspendSucceeds = true;
    bool m_bSystemPowerStateSucceeds = true;
    bool m_bRegistrationSucceeds = true;
    bool m_bMonitorDeviceOpens = true;
    bool m_bDeviceStateAnswers = true;
    bool m_bMonitorReportedOn = true;

    // What was asked.
    bool m_bScreensaverRunning = false;
    int m_nSuspendRequests = 0;
    int m_nSystemPowerStateRequests = 0;
    int m_nMonitorOffBroadcasts = 0;
    int m_nDeviceStateQueries = 0;
    HWND m_hRegisteredWindow = nullptr;
    HANDLE m_hUnregistered = nullptr;
    HANDLE m_hClosedDevice = nullptr;

private:
    // Returns false so that a failing call can record its code and return in one statement.
    bool Fail(DWORD dwError)
    {
        m_dwLastError = dwError;
        return false;
    }
    DWORD m_dwLastError = 0;
};

// Inline allows the header in several source files. The two handles differ and are not null, so a
// test can tell which one came back.
inline HANDLE const FakePowerSystem::kNotifyHandle = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5150));
inline HANDLE const FakePowerSystem::kMonitorDevice = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x5160));
