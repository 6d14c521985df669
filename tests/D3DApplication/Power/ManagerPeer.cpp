// The player's side of the outside screensaver manager test, run by the test
// as a separate process: the application object on a fake power system opens
// the manager's named events the test created, and goes through one round of
// what the manager watches: input while the monitor is on (restart timer),
// the manager's power-off event switching the monitor off (stop timer), and
// input switching it on again (start timer). Exit code 0 when the player side
// did all of it; otherwise the reason is on standard error.
#include <cstdio>
#include <string>

#include "../Framework/TestApplication.h"
#include "FakePowerSystem.h"
#include "Graphics/DXUtil.h"

namespace
{
class PeerApplication : public TestApplication
{
public:
    using TestApplication::MonitorPowerOffCountdown;
    using TestApplication::SetUpPower;
};

int Fail(const char* pszWhy)
{
    fprintf(stderr, "manager peer: %s\n", pszWhy);
    return 1;
}

// Runs the frame loop's countdown until the monitor goes off.
bool CountDownUntilOff(PeerApplication& app, DWORD dwMilliseconds)
{
    const DWORD dwStart = GetTickCount();
    while (GetTickCount() - dwStart < dwMilliseconds)
    {
        app.MonitorPowerOffCountdown();
        if (app.m_bMonitorOff)
            return true;
        Sleep(20);
    }
    return false;
}
} // namespace

int main()
{
    FakePowerSystem system;
    // Ten minutes: only the manager's event can switch the monitor off here.
    system.m_Policy.nVideoTimeoutAc = 600;
    PeerApplication app;
    app.UsePowerSystem(&system);
    if (app.CreateTestWindow() == nullptr)
        return Fail("no window");
    DXUtil::Timer(DXUtil::TIMER_START);
    app.m_bActive = TRUE;
    app.m_bReady = TRUE;
    app.SetUpPower(0.0f);
    const std::string log = g_Log.GetText();
    for (const char* pszLine : {"PM: Found m_hMonitorPowerTimerStopEvent\n", "PM: Found m_hMonitorPowerTimerStartEvent\n",
                                "PM: Found m_hMonitorPowerTimerRestartEvent\n", "PM: Found m_hMonitorPowerOffEvent\n"})
    {
        if (log.find(pszLine) == std::string::npos)
            return Fail(pszLine);
    }

    app.MonitorPowerOffCountdown();
    if (app.m_bMonitorOff)
        return Fail("the monitor went off before the manager asked");

    // Input while the monitor is on. The test sets the power-off event as
    // soon as it sees the restart, which can be before this process runs on:
    // from here on the countdown may rightly find it set.
    app.MsgProc(app.m_hWnd, WM_KEYDOWN, 'A', 0);
    if (app.m_bMonitorOff)
        return Fail("input switched the monitor off");

    if (!CountDownUntilOff(app, 60000))
        return Fail("the manager's power-off event did not switch the monitor off");
    if (system.m_nMonitorOffBroadcasts != 1)
        return Fail("the monitor-off broadcast was not sent once");

    // Input switches it on again.
    app.MsgProc(app.m_hWnd, WM_KEYDOWN, 'A', 0);
    if (app.m_bMonitorOff || !app.m_bActive)
        return Fail("input did not switch the monitor on again");
    return 0;
}
