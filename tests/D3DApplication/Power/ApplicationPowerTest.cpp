// The application object's power management on a fake power system: the
// countdowns it sets up in screensaver mode, the monitor switched off when
// the stopwatch has run past them, input switching rendering on again and
// restarting them, the run ended by the suspend countdown, and the
// wallpaper's polled monitor state.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../Framework/TestApplication.h"
#include "FakePowerSystem.h"
#include "Fakes/FakeResources.h"
#include "Graphics/DXUtil.h"

namespace
{
// Opens the power steps to the tests, records monitor power changes as text and simulates elapsed
// time without waiting. A test fills in the fake system's policy, calls SetUpPower to turn it into
// countdowns, moves the stopwatch's last reading back and then runs a countdown step. The outcome
// is read from the application's flags, the log and the fake's counters. UsePowerSystem has to
// come before SetUpPower, and the stopwatch behind DXUtil::Timer is shared by all tests in the
// process.
class PowerApplication : public TestApplication
{
public:
    using TestApplication::m_bMonitorOn;
    using TestApplication::m_hMonitorDevice;
    using TestApplication::m_hPowerNotify;
    using TestApplication::m_PowerClocks;
    using TestApplication::MonitorPowerOffCountdown;
    using TestApplication::SetUpPower;
    using TestApplication::SuspendCountdown;

    // Appending keeps the number and order of the changes, so a single switch-off gives exactly
    // "off ".
    void OnMonitorPowerChange(bool bOn) override { m_strPowerChanges += bOn ? "on " : "off "; }
    std::string m_strPowerChanges;

    // The stopwatch's previous power measurement lies this far back.
    void StopwatchPassed(float fSeconds)
    {
        // Marks the earlier reading as valid, so that the next countdown step has something to
        // subtract from.
        m_PowerClocks.bHaveStopwatch = true;
        // At a stopwatch time of 2 s, StopwatchPassed(61) stores -59, and the next step measures
        // 61 s plus the little time the test itself takes.
        m_PowerClocks.fPreviousStopwatch = DXUtil::Timer(DXUtil::TIMER_GETAPPTIME) - fSeconds;
    }
};

class ApplicationPowerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_App.UsePowerSystem(&m_System);
        ASSERT_NE(nullptr, m_App.CreateTestWindow());
        // The stopwatch is shared by the process and a switch-off stops it, so each test starts it
        // again.
        DXUtil::Timer(DXUtil::TIMER_START);
        m_App.m_bActive = TRUE;
        m_App.m_bReady = TRUE;
    }

    // Goes straight to MsgProc, so the key takes effect before the call returns.
    void Key() { m_App.MsgProc(m_App.m_hWnd, WM_KEYDOWN, 'A', 0); }

    // Whether a WM_CLOSE waits for the window (taken from the queue).
    bool TakeClose()
    {
        MSG msg;
        return PeekMessageA(&msg, m_App.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE) != FALSE;
    }

    // Declared before the application so that it is destroyed after it: the application's
    // destructor still calls the power system to give back what it took.
    FakePowerSystem m_System;
    PowerApplication m_App;
};

struct MonitorCase
{
    const char* name;
    // In seconds; 0 means the monitor is never switched off.
    uint32_t nVideoTimeout; // of the policy
    float fIdleSeconds;     // before the run started
    float fRenderedSeconds;
    bool bKeyFirst; // a key press before the stopwatch ran on
    bool bOff;
};
} // namespace

TEST_F(ApplicationPowerTest, MonitorGoesOffWhenTheTimeoutLessTheIdleTimeHasBeenRendered)
{
    const MonitorCase cases[] = {
        {"540 s idle, 61 s rendered of 600", 600, 540.0f, 61.0f, false, true},
        {"540 s idle, 59 s rendered of 600", 600, 540.0f, 59.0f, false, false},
        {"a key restarts the countdown", 600, 540.0f, 61.0f, true, false},
        {"never", 0, 540.0f, 100000.0f, false, false},
    };
    for (const MonitorCase& c : cases)
    {
        // Each row has its own system and application, so broadcasts and power changes are counted
        // from zero.
        FakePowerSystem system;
        system.m_Policy.nVideoTimeoutAc = c.nVideoTimeout;
        PowerApplication app;
        app.UsePowerSystem(&system);
        ASSERT_NE(nullptr, app.CreateTestWindow());
        app.m_bActive = TRUE;
        // With 540 s idle out of 600, 60 s remain: 61 s rendered goes past that and 59 s does not.
        // The key press puts the countdown back to 600, so 61 s then leaves 539.
        app.SetUpPower(c.fIdleSeconds);
        if (c.bKeyFirst)
            app.MsgProc(app.m_hWnd, WM_KEYDOWN, 'A', 0);
        app.StopwatchPassed(c.fRenderedSeconds);
        LogMark mark;

        app.MonitorPowerOffCountdown();

        EXPECT_EQ(c.bOff, app.m_bMonitorOff != FALSE) << c.name;
        EXPECT_EQ(!c.bOff, app.m_bActive != FALSE) << c.name;
        EXPECT_EQ(c.bOff ? 1 : 0, system.m_nMonitorOffBroadcasts) << c.name;
        EXPECT_EQ(c.bOff ? "off " : "", app.m_strPowerChanges) << c.name;
        EXPECT_EQ(c.bOff, mark.Since().find("PM: sending SC_MONITORPOWER\n") != std::string::npos) << c.name;
        DXUtil::Timer(DXUtil::TIMER_START); // the switch-off stopped it
    }
}

// Direct3D refuses a whole clear that names a buffer the device lacks; the
// player's depth buffer usually has no stencil.
TEST_F(ApplicationPowerTest, TheLastFrameBeforeTheMonitorGoesOffIsBlackWhateverTheDepthBuffer)
{
    const struct
    {
        const char* name;
        BOOL bDepth;
        D3DFORMAT depthFormat;
        bool bClearRefused; // the device fails the clear for its own reasons
    } cases[] = {
        {"depth with stencil", TRUE, D3DFMT_D24S8, false},
        {"depth without stencil", TRUE, D3DFMT_D24X8, false},
        {"16-bit depth", TRUE, D3DFMT_D16, false},
        {"no depth buffer", FALSE, D3DFMT_UNKNOWN, false},
        {"the device refuses the clear", TRUE, D3DFMT_D24X8, true},
    };
    for (const auto& c : cases)
    {
        FakePowerSystem system;
        system.m_Policy.nVideoTimeoutAc = 60;
        PowerApplication app;
        app.UsePowerSystem(&system);
        ASSERT_NE(nullptr, app.CreateTestWindow());
        D3DPRESENT_PARAMETERS params = {};
        params.BackBufferWidth = 64;
        params.BackBufferHeight = 48;
        params.BackBufferFormat = D3DFMT_X8R8G8B8;
        params.Windowed = TRUE;
        params.EnableAutoDepthStencil = c.bDepth;
        params.AutoDepthStencilFormat = c.depthFormat;
        FakeDirect3DDevice9* pDevice = new FakeDirect3DDevice9(nullptr, &params);
        app.m_pd3dDevice = pDevice;
        // The last frame rendered: white.
        D3DLOCKED_RECT locked = {};
        pDevice->BackBuffer()->LockRect(&locked, nullptr, 0);
        // Filled with white, so a pixel counts as black only if the clear reached it.
        std::fill(pDevice->BackBuffer()->m_Bytes.begin(), pDevice->BackBuffer()->m_Bytes.end(), BYTE{0xFF});
        if (c.bClearRefused)
            pDevice->Refuse("Clear", D3DERR_INVALIDCALL);
        app.m_bActive = TRUE;
        app.SetUpPower(0.0f);
        // One second past the 60 s timeout, with no idle time before the run.
        app.StopwatchPassed(61.0f);
        LogMark mark;

        app.MonitorPowerOffCountdown();

        // The monitor must go off in every row, including the one where the clear fails.
        ASSERT_TRUE(app.m_bMonitorOff) << c.name;
        // Exactly one call: the flags must suit the depth buffer at the first try, and a refused
        // clear is not repeated.
        ASSERT_EQ(1u, pDevice->CountCalls("Clear")) << c.name;
        const std::vector<BYTE>& pixels = pDevice->BackBuffer()->m_Bytes;
        // A pixel takes four bytes, and the fourth is left out because X8R8G8B8 does not use it.
        // All 64 x 48 = 3072 pixels must be black, or none if the clear was refused.
        size_t nBlack = 0;
        for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
            nBlack += pixels[i] == 0 && pixels[i + 1] == 0 && pixels[i + 2] == 0;
        EXPECT_EQ(c.bClearRefused ? 0u : pixels.size() / 4, nBlack) << c.name;
        EXPECT_EQ(c.bClearRefused,
                  mark.Since().find("PM: clearing the screen before the monitor goes off failed: "
                                    "D3DERR_INVALIDCALL\n") != std::string::npos)
            << c.name << "\n" << mark.Since();
        DXUtil::Timer(DXUtil::TIMER_START); // the switch-off stopped it
    }
}

TEST_F(ApplicationPowerTest, InputSwitchesRenderingOnAgainAndRestartsBothCountdowns)
{
    m_System.m_Policy.nVideoTimeoutAc = 60;
    m_System.m_Policy.nIdleTimeoutAc = 120;
    m_App.SetUpPower(0.0f);
    m_App.StopwatchPassed(61.0f);
    m_App.MonitorPowerOffCountdown();
    ASSERT_TRUE(m_App.m_bMonitorOff);
    // Lowered by hand, so that 120 after the key press can only come from a reload.
    m_App.m_fSuspendCountdown = 5.0f;

    LogMark mark;
    Key();
    EXPECT_FALSE(m_App.m_bMonitorOff);
    EXPECT_TRUE(m_App.m_bActive);
    EXPECT_FLOAT_EQ(60.0f, m_App.m_fMonitorPowerOffCountdown);
    EXPECT_FLOAT_EQ(120.0f, m_App.m_fSuspendCountdown);
    Key();
    // Counts the log line over both key presses; the second finds the monitor already on and must
    // not log it again.
    EXPECT_EQ(1u, [&] {
        const std::string log = mark.Since();
        size_t n = 0;
        for (size_t at = log.find("PM: monitor power on\n"); at != std::string::npos;
             at = log.find("PM: monitor power on\n", at + 1))
            ++n;
        return n;
    }());
    DXUtil::Timer(DXUtil::TIMER_START);
}

TEST_F(ApplicationPowerTest, SuspendCountdownEndsTheRunAndAsksOnce)
{
    m_System.m_Policy.nIdleTimeoutAc = 30;
    m_App.SetUpPower(0.0f);
    m_App.SuspendCountdown(); // first measurement
    EXPECT_FALSE(TakeClose());
    // Puts the countdown below zero directly instead of letting 30 s pass.
    m_App.m_fSuspendCountdown = -0.5f;

    m_App.SuspendCountdown();
    EXPECT_FALSE(m_App.m_bActive);
    EXPECT_TRUE(TakeClose());
    EXPECT_EQ(1, m_System.m_nSuspendRequests);
    // Further turns must neither ask for suspend again nor post another close. TakeClose has
    // already removed the first one, so the last check sees new ones only.
    for (int iTurn = 0; iTurn < 5; ++iTurn)
        m_App.SuspendCountdown();
    EXPECT_EQ(1, m_System.m_nSuspendRequests);
    EXPECT_FALSE(TakeClose());
}

TEST_F(ApplicationPowerTest, WallpaperFollowsThePolledMonitorStateOnlyWithoutNotifications)
{
    m_App.m_bWallpaperMode = 1;
    // Without the notification the application opens the monitor device, which CheckMonitorPower
    // then polls.
    m_System.m_bRegistrationSucceeds = false;
    m_App.SetUpPower(0.0f);
    ASSERT_EQ(FakePowerSystem::kMonitorDevice, m_App.m_hMonitorDevice);

    LogMark mark;
    m_System.m_bMonitorReportedOn = false;
    m_App.CheckMonitorPower();
    EXPECT_FALSE(m_App.m_bMonitorOn);
    EXPECT_FALSE(m_App.m_bActive);
    EXPECT_FALSE(m_App.CanRender());
    m_System.m_bDeviceStateAnswers = false; // a failing query changes nothing
    m_App.CheckMonitorPower();
    EXPECT_FALSE(m_App.m_bMonitorOn);
    m_System.m_bDeviceStateAnswers = true;
    m_System.m_bMonitorReportedOn = true;
    m_App.CheckMonitorPower();
    EXPECT_TRUE(m_App.m_bMonitorOn);
    EXPECT_TRUE(m_App.m_bActive);
    // Joins the expected lines that occur in the log, so both must be there and other log text
    // does not matter.
    EXPECT_EQ("GetDevicePowerState: Monitor Off\nGetDevicePowerState: Monitor On\n", [&] {
        std::string lines;
        const std::string log = mark.Since();
        for (const char* line : {"GetDevicePowerState: Monitor Off\n", "GetDevicePowerState: Monitor On\n"})
            if (log.find(line) != std::string::npos)
                lines += line;
        return lines;
    }());

    // With the notification registered the device is not polled.
    FakePowerSystem system;
    PowerApplication notified;
    notified.UsePowerSystem(&system);
    notified.m_bWallpaperMode = 1;
    notified.SetUpPower(0.0f);
    EXPECT_EQ(FakePowerSystem::kNotifyHandle, notified.m_hPowerNotify);
    notified.CheckMonitorPower();
    // The counter belongs to this second system, so the polling above does not show in it.
    EXPECT_EQ(0, system.m_nDeviceStateQueries);
}

TEST_F(ApplicationPowerTest, DestructionGivesBackWhatTheSetUpTook)
{
    FakePowerSystem system;
    {
        PowerApplication app;
        app.UsePowerSystem(&system);
        app.SetUpPower(0.0f);
        EXPECT_TRUE(system.m_bScreensaverRunning);
    }
    EXPECT_FALSE(system.m_bScreensaverRunning);
    {
        PowerApplication app;
        app.UsePowerSystem(&system);
        app.m_bWallpaperMode = 1;
        // The refused registration makes SetUpPower open the monitor device, whose handle the
        // destructor must pass to CloseMonitorDevice.
        system.m_bRegistrationSucceeds = false;
        app.SetUpPower(0.0f);
    }
    EXPECT_EQ(FakePowerSystem::kMonitorDevice, system.m_hClosedDevice);
}
