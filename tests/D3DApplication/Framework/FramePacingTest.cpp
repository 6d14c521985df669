// The frame-rate limiter on the fixed-step timer: a frame is due once an
// interval has passed, and a late frame does not shift the cadence.
#include <gtest/gtest.h>

#include "TestApplication.h"
#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"

namespace
{
// The pacing clock follows the global timer in test mode; it must be the
// fixed-step one before anything asks for it.
const bool kTestTimerMode = (g_TimerMode = 1, true);

CGlobalDebugTimer* DebugTimer()
{
    return dynamic_cast<CGlobalDebugTimer*>(GetGlobalTimer());
}
} // namespace

TEST(FramePacingTest, LateFrameKeepsTheCadence)
{
    ASSERT_TRUE(kTestTimerMode);
    ASSERT_NE(nullptr, DebugTimer());
    TestApplication app;
    app.m_fFrameRateLimit = 30.0f;

    // The clock reads whole milliseconds; half a millisecond more keeps
    // each reading clear of rounding.
    DebugTimer()->SetTimeExact(8.0005);
    EXPECT_FALSE(app.IsFrameDue()) << "the clock starts now";

    struct Step
    {
        double time;
        bool expectedDue;
    };
    const Step steps[] = {
        {8.0305, false}, // 30 ms: below one interval of 33.3 ms
        {8.0455, true},  // 45 ms: due; 11.7 ms of the next interval already passed
        {8.0665, false}, // 21 ms later: 32.7 ms of the interval
        {8.0675, true},  // 22 ms later: 33.7 ms
        {8.0995, false}, // 32 ms later, 0.3 ms already counted
        {8.1015, true},  // 34 ms later
    };
    for (const Step& step : steps)
    {
        DebugTimer()->SetTimeExact(step.time);
        EXPECT_EQ(step.expectedDue, app.IsFrameDue()) << "at " << step.time;
    }
}

TEST(FramePacingTest, DefaultLimitMakesEveryAdvancedTurnDue)
{
    TestApplication app;
    ASSERT_FLOAT_EQ(100000.0f, app.m_fFrameRateLimit);
    double t = 20.0005;
    DebugTimer()->SetTimeExact(t);
    app.IsFrameDue();
    for (int turn = 0; turn < 10; ++turn)
    {
        t += 0.001;
        DebugTimer()->SetTimeExact(t);
        EXPECT_TRUE(app.IsFrameDue()) << turn;
    }
}

TEST(FramePacingTest, FrameRateLimitComesFromTheMonitorRefreshRate)
{
    struct Case
    {
        DWORD refreshRate;
        float expectedLimit;
    };
    const Case cases[] = {{60, 30.0f}, {50, 25.0f}, {75, 25.0f}, {100, 25.0f}, {144, 30.0f}, {85, 30.0f}};
    for (const Case& c : cases)
    {
        TestApplication app;
        FakeDirect3D9* pFake = app.UseFakeDirect3D();
        pFake->m_Adapters[0].desktopMode.RefreshRate = c.refreshRate;
        ASSERT_EQ(S_OK, app.BuildDeviceList());
        app.SetMonitorsFromAdapters(*pFake);
        ASSERT_EQ(S_OK, app.CreateMonitorWindow());
        EXPECT_FLOAT_EQ(c.expectedLimit, app.m_fFrameRateLimit) << c.refreshRate;
        DestroyWindow(app.m_hWnd);
        app.m_hWnd = nullptr;
    }
}
