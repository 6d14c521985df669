// The power decisions on a fake power system: which timeouts the policy, the
// power line and the user's idle time give, when each countdown runs out,
// how the manager's power-off event takes over the monitor, and that a
// suspend is asked for once per countdown.
#include <gtest/gtest.h>

#include <string>

#include "D3DApplication/Power/PowerCountdowns.h"
#include "FakePowerSystem.h"
#include "Utils/Log.h"

namespace
{
// The log's lines written since the mark, without their time stamps.
class LogMark
{
public:
    // Remembers only the log's length, so a mark costs nothing to keep and several can overlap;
    // lines written before it never appear in Since.
    LogMark() : m_nStart(g_Log.GetText().size()) {}
    std::string Since() const
    {
        std::string text = g_Log.GetText();
        // A log that has become shorter than the mark is taken whole, because substr would throw
        // for a start past the end.
        text = m_nStart <= text.size() ? text.substr(m_nStart) : text;
        std::string lines;
        size_t nLine = 0;
        while (nLine < text.size())
        {
            size_t nEnd = text.find('\n', nLine);
            // The newline stays with its line, and a last line without one runs to the end of the
            // text. Either way nEnd lies beyond nLine, so the loop always moves on.
            nEnd = nEnd == std::string::npos ? text.size() : nEnd + 1;
            std::string line = text.substr(nLine, nEnd - nLine);
            // Cuts at the first " - " and skips its three characters, so a later " - " inside the
            // message survives. A line without the separator is kept whole.
            const size_t nStamp = line.find(" - ");
            lines += nStamp != std::string::npos ? line.substr(nStamp + 3) : line;
            nLine = nEnd;
        }
        return lines;
    }

private:
    size_t m_nStart;
};

// Value-initialised, so its handles are all null: the set-up finds no manager and the countdown
// rules apply.
const ManagerEvents kNoManager = {};

// The arguments go video then idle for AC, then the same pair for battery. The other six fields
// get the distinct values 2 to 7, so that a log line printing the wrong field shows up in the
// exact comparison below.
PowerPolicyValues Policy(uint32_t nVideoAc, uint32_t nIdleAc, uint32_t nVideoDc, uint32_t nIdleDc)
{
    PowerPolicyValues policy = {};
    policy.nIdleAcAction = 2;
    policy.nIdleDcAction = 3;
    policy.nIdleAcFlags = 4;
    policy.nIdleDcFlags = 5;
    policy.nIdleAcEventCode = 6;
    policy.nIdleDcEventCode = 7;
    policy.nVideoTimeoutAc = nVideoAc;
    policy.nIdleTimeoutAc = nIdleAc;
    policy.nVideoTimeoutDc = nVideoDc;
    policy.nIdleTimeoutDc = nIdleDc;
    return policy;
}

// The first six fields after the name feed the fake system and the call; the rest are what must
// come back. Each expected countdown is the timeout less the idle time, for example 600 - 540 = 60
// s, while the timeout itself stays unreduced.
struct SetUpCase
{
    const char* name;
    bool bPolicyAnswers;
    bool bStatusAnswers;
    BYTE acLineStatus;
    bool bDisableMonitorSleep;
    float fIdleSeconds;
    int32_t nMonitorTimeout;
    float fMonitorCountdown;
    int32_t nSuspendTimeout;
    float fSuspendCountdown;
    const char* expectedLine;
};
} // namespace

// Only a line status of 0 selects the battery figures; 255 and a failed status call both give the
// AC ones. The "no power status" row keeps status 0 on purpose: had that value been used despite
// the failure, the result would be 120 s, not 600 s. Without a policy the monitor falls back to
// 300 - 100 = 200 s and suspend is off. Disabling monitor sleep zeroes the monitor pair only;
// suspend still gets 1200 - 540 = 660 s.
TEST(PowerSetUp, TimeoutsComeFromThePolicyOfThePowerLineLessTheIdleTime)
{
    // The system's own monitor timeout is 300 s; the policy says 600 s
    // monitor and 1200 s suspend on AC, 120 s and 900 s on battery.
    const SetUpCase cases[] = {
        {"on AC", true, true, 1, false, 540.0f, 600, 60.0f, 1200, 660.0f, "PM: ACLineStatus: 1\n"},
        {"on battery", true, true, 0, false, 60.0f, 120, 60.0f, 900, 840.0f, "PM: ACLineStatus: 0\n"},
        {"power line unknown", true, true, 255, false, 0.0f, 600, 600.0f, 1200, 1200.0f, "PM: ACLineStatus: 255\n"},
        {"no power status", true, false, 0, false, 100.0f, 600, 500.0f, 1200, 1100.0f,
         "PM: GetSystemPowerStatus call failed! Error code: 51\n"},
        {"no policy", false, true, 0, false, 100.0f, 300, 200.0f, 0, 0.0f,
         "PM: GetCurrentPowerPolicies call failed! Error code: 50\n"},
        {"monitor sleep disabled", true, true, 1, true, 540.0f, 0, 0.0f, 1200, 660.0f,
         "PM: Disabling monitor sleep mode\n"},
    };
    for (const SetUpCase& c : cases)
    {
        FakePowerSystem system;
        system.m_nPowerOffTimeout = 300;
        system.m_bPoliciesAnswer = c.bPolicyAnswers;
        system.m_Policy = Policy(600, 1200, 120, 900);
        system.m_bPowerStatusAnswers = c.bStatusAnswers;
        system.m_ACLineStatus = c.acLineStatus;
        // Taken after the fake is prepared and right before the call, so the text searched below
        // belongs to this row alone.
        LogMark mark;

        PowerTimeouts timeouts = SetUpScreensaverPower(system, c.fIdleSeconds, c.bDisableMonitorSleep, kNoManager);

        // Expected in every row, including those where the policy or status query fails:
        // announcing the screensaver does not depend on them.
        EXPECT_TRUE(system.m_bScreensaverRunning) << c.name;
        EXPECT_EQ(c.nMonitorTimeout, timeouts.nMonitorPowerOffTimeout) << c.name;
        EXPECT_FLOAT_EQ(c.fMonitorCountdown, timeouts.fMonitorPowerOffCountdown) << c.name;
        EXPECT_EQ(c.nSuspendTimeout, timeouts.nIdleSuspendTimeout) << c.name;
        EXPECT_FLOAT_EQ(c.fSuspendCountdown, timeouts.fSuspendCountdown) << c.name;
        const std::string log = mark.Since();
        EXPECT_NE(std::string::npos, log.find(c.expectedLine)) << c.name << "\n" << log;
        EXPECT_EQ(std::string::npos, log.find("PM: Found")) << c.name;
    }
}

// Compares the whole text, so the order of the lines counts as well as their values. The 300 is
// the system's own timeout, logged as it was read even though the policy's 600 s is there too.
TEST(PowerSetUp, LogsThePolicyAndTheIdleTimeAsTheyWere)
{
    FakePowerSystem system;
    system.m_nPowerOffTimeout = 300;
    system.m_Policy = Policy(600, 1200, 120, 900);
    LogMark mark;
    SetUpScreensaverPower(system, 1.5f, false, kNoManager);
    EXPECT_EQ("PM: current idle timeout: 1.500000\n"
              "PM: MonitorPowerOffTimeOut: 300\n"
              "PM: IdleAc.Action: 2\n"
              "PM: IdleDc.Action: 3\n"
              "PM: IdleAc.Flags: 4\n"
              "PM: IdleDc.Flags: 5\n"
              "PM: IdleAc.EventCode: 6\n"
              "PM: IdleDc.EventCode: 7\n"
              "PM: IdleTimeoutAc: 1200\n"
              "PM: IdleTimeoutDc: 900\n"
              "PM: VideoTimeoutAc: 600\n"
              "PM: VideoTimeoutDc: 120\n"
              "PM: ACLineStatus: 1\n",
              mark.Since());
}

TEST(PowerSetUp, NamesEachManagerEventThatWasFound)
{
    FakePowerSystem system;
    system.m_bPoliciesAnswer = false;
    HANDLE hSome = GetCurrentProcess(); // any non-null handle: the set-up only looks
    // The slots are stop, start, restart and power-off, as the checks below show. Only the start
    // slot is null, so a set-up that mixed up two names or ignored null would fail here.
    const ManagerEvents events = {hSome, nullptr, hSome, hSome};
    LogMark mark;
    SetUpScreensaverPower(system, 0.0f, false, events);
    const std::string log = mark.Since();
    EXPECT_NE(std::string::npos, log.find("PM: Found m_hMonitorPowerTimerStopEvent\n"));
    EXPECT_EQ(std::string::npos, log.find("PM: Found m_hMonitorPowerTimerStartEvent\n"));
    EXPECT_NE(std::string::npos, log.find("PM: Found m_hMonitorPowerTimerRestartEvent\n"));
    EXPECT_NE(std::string::npos, log.find("PM: Found m_hMonitorPowerOffEvent\n"));
}

namespace
{
struct MonitorCountdownCase
{
    const char* name;
    uint32_t nVideoTimeout;
    float fIdleSeconds;
    float fStopwatchStep; // seconds between idle turns
    int nTurns;
    int nTurnOff; // the turn on which the monitor goes off, -1 never
};
} // namespace

// In the first two rows the countdown starts at 60 s and the stopwatch reads 5, 15, 25 and so on.
// Exactly 60 s have gone by since the first turn on turn 6 (65 s), and the monitor is expected off
// on turn 7. With 70 s idle against a 60 s timeout the countdown starts at -10, so the first turn
// already decides.
TEST(MonitorPowerOffCountdown, RunsOutAfterTheTimeoutLessTheIdleTime)
{
    const MonitorCountdownCase cases[] = {
        // 600 s timeout after 540 s idle: off after 60 s of rendering.
        {"idle time counts", 600, 540.0f, 10.0f, 10, 7},
        {"no idle time", 60, 0.0f, 10.0f, 10, 7},
        {"never off", 0, 540.0f, 100.0f, 20, -1},
        {"already past at start", 60, 70.0f, 0.0f, 3, 0},
    };
    for (const MonitorCountdownCase& c : cases)
    {
        FakePowerSystem system;
        // AC and battery get the same video timeout, so the result does not hang on the fake's
        // power line; the zeros keep suspend out of it.
        system.m_Policy = Policy(c.nVideoTimeout, 0, c.nVideoTimeout, 0);
        PowerTimeouts timeouts = SetUpScreensaverPower(system, c.fIdleSeconds, false, kNoManager);
        // Fresh for each row, since the clocks carry the previous turn's reading from one step to
        // the next.
        PowerClocks clocks;
        int nTurnOff = -1;
        for (int iTurn = 0; iTurn < c.nTurns && nTurnOff < 0; ++iTurn)
        {
            if (StepMonitorPowerOffCountdown(timeouts, clocks, 5.0f + iTurn * c.fStopwatchStep, nullptr, false))
                nTurnOff = iTurn;
        }
        EXPECT_EQ(c.nTurnOff, nTurnOff) << c.name;
    }
}

// A countdown of -1 has already run out, so only the last argument, which says the monitor is off,
// holds the answer at false. Without that rule every later frame would ask for power-off again.
TEST(MonitorPowerOffCountdown, DecidesOnceWhileTheMonitorIsOff)
{
    PowerTimeouts timeouts = {60, -1.0f, 0, 0.0f};
    PowerClocks clocks;
    EXPECT_FALSE(StepMonitorPowerOffCountdown(timeouts, clocks, 1.0f, nullptr, true));
}

TEST(MonitorPowerOffCountdown, TheManagersEventAloneDecidesWhileItExists)
{
    // Manual reset and not signalled at first. Once set, it stays set through any number of waits,
    // which the zero-timeout check at the end relies on.
    HANDLE hEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(nullptr, hEvent);
    PowerTimeouts timeouts = {60, 60.0f, 0, 0.0f};
    PowerClocks clocks;

    // Far past the timeout and even after SC_MONITORPOWER: not signalled, not off.
    timeouts.fMonitorPowerOffCountdown = -1.0f;
    for (int iTurn = 0; iTurn < 5; ++iTurn)
        EXPECT_FALSE(StepMonitorPowerOffCountdown(timeouts, clocks, iTurn * 100.0f, hEvent, false));
    // The five turns span 400 s of stopwatch time, yet the countdown is left at 1 instead of
    // running further below zero.
    EXPECT_FLOAT_EQ(1.0f, timeouts.fMonitorPowerOffCountdown);

    LogMark mark;
    SetEvent(hEvent);
    EXPECT_TRUE(StepMonitorPowerOffCountdown(timeouts, clocks, 600.0f, hEvent, false));
    EXPECT_EQ("PM: m_hMonitorPowerOffEvent is signaling\n", mark.Since());

    // A monitor timeout of 0 is never examined, event or not.
    timeouts.nMonitorPowerOffTimeout = 0;
    // The event is still signalled here, so the false answer comes from the zero timeout alone.
    EXPECT_FALSE(StepMonitorPowerOffCountdown(timeouts, clocks, 700.0f, hEvent, false));
    CloseHandle(hEvent);
}

namespace
{
// The system power state call is a fallback, requested only after the suspend call failed. The
// timeout afterwards stays 30 if either call worked and becomes 0 if both failed, which turns the
// suspend countdown off.
struct SuspendCase
{
    const char* name;
    bool bSuspendSucceeds;
    bool bSystemPowerStateSucceeds;
    int nSystemPowerStateRequests;
    int32_t nTimeoutAfter;
    const char* expectedLog;
};
} // namespace

TEST(SuspendCountdown, AsksForSuspendOncePerCountdownAndFallsBackOnce)
{
    const SuspendCase cases[] = {
        {"suspend", true, true, 0, 30, "PM: executing SetSuspendState\n"},
        {"older call", false, true, 1, 30,
         "PM: executing SetSuspendState\n"
         "PM: SetSuspendState call failed! Error code: 52\n"},
        {"neither", false, false, 1, 0,
         "PM: executing SetSuspendState\n"
         "PM: SetSuspendState call failed! Error code: 52\n"
         "PM: SetSystemPowerState call failed! Error code: 53\n"},
    };
    for (const SuspendCase& c : cases)
    {
        FakePowerSystem system;
        system.m_bSuspendSucceeds = c.bSuspendSucceeds;
        system.m_bSystemPowerStateSucceeds = c.bSystemPowerStateSucceeds;
        system.m_Policy = Policy(0, 30, 0, 30);
        // 30 s timeout less 10 s idle leaves the 20 s that the turns below use up.
        PowerTimeouts timeouts = SetUpScreensaverPower(system, 10.0f, false, kNoManager);
        PowerClocks clocks;
        LogMark mark;

        // 20 s left: the turns at 0, 10 and 19.9 s keep counting.
        const DWORD dwStart = 0xFFFFF000u; // the millisecond count wraps on the way
        // 0xFFFFF000 is 4096 ms before the wrap, so the next turn's count is 5904, smaller than
        // this one. Only an unsigned difference still gives the 10000 ms that passed.
        EXPECT_FALSE(StepSuspendCountdown(system, timeouts, clocks, dwStart)) << c.name;
        EXPECT_FALSE(StepSuspendCountdown(system, timeouts, clocks, dwStart + 10000)) << c.name;
        EXPECT_FALSE(StepSuspendCountdown(system, timeouts, clocks, dwStart + 19900)) << c.name;
        EXPECT_EQ(0, system.m_nSuspendRequests) << c.name;
        // 20.1 s after the first turn, just past the 20 s; the turn at 19.9 s was just short of
        // them.
        EXPECT_TRUE(StepSuspendCountdown(system, timeouts, clocks, dwStart + 20100)) << c.name;
        // The turns until the window has closed ask nothing more.
        for (DWORD dwMore = 1; dwMore <= 5; ++dwMore)
            EXPECT_FALSE(StepSuspendCountdown(system, timeouts, clocks, dwStart + 20100 + dwMore * 500)) << c.name;

        // Checked after the five extra turns, so a countdown that ran out again or was never
        // rearmed would show as a second request.
        EXPECT_EQ(1, system.m_nSuspendRequests) << c.name;
        EXPECT_EQ(c.nSystemPowerStateRequests, system.m_nSystemPowerStateRequests) << c.name;
        EXPECT_EQ(c.nTimeoutAfter, timeouts.nIdleSuspendTimeout) << c.name;
        EXPECT_EQ(c.expectedLog, mark.Since()) << c.name;
    }
}

// The first row lets the device open as well and still expects a null device handle: once
// registration succeeds, the device is not asked for. Only a failed registration leads to it, and
// if that fails too both handles stay null.
TEST(WallpaperPowerSetUp, PollsTheMonitorDeviceOnlyWithoutNotifications)
{
    struct Case
    {
        const char* name;
        bool bRegistration;
        bool bDeviceOpens;
        HANDLE hNotify;
        HANDLE hDevice;
        const char* expectedLog;
    };
    const Case cases[] = {
        {"notifications", true, true, FakePowerSystem::kNotifyHandle, nullptr,
         "Register power setting notifications SUCCESSFUL\n"},
        {"device", false, true, nullptr, FakePowerSystem::kMonitorDevice,
         "Register power setting notifications FAILED\nGet monitor device handle SUCCESSFUL\n"},
        {"neither", false, false, nullptr, nullptr,
         "Register power setting notifications FAILED\nGet monitor device handle FAILED\n"},
    };
    for (const Case& c : cases)
    {
        FakePowerSystem system;
        system.m_bRegistrationSucceeds = c.bRegistration;
        system.m_bMonitorDeviceOpens = c.bDeviceOpens;
        // An arbitrary value that is no real window; it is only compared with what the fake
        // recorded.
        HWND hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x1234));
        HANDLE hNotify = nullptr;
        HANDLE hDevice = nullptr;
        LogMark mark;
        SetUpWallpaperPower(system, hWnd, hNotify, hDevice);
        // Holds in the failing rows too, since registration is tried first with this window each
        // time.
        EXPECT_EQ(hWnd, system.m_hRegisteredWindow) << c.name;
        EXPECT_EQ(c.hNotify, hNotify) << c.name;
        EXPECT_EQ(c.hDevice, hDevice) << c.name;
        EXPECT_EQ(c.expectedLog, mark.Since()) << c.name;
    }
}
