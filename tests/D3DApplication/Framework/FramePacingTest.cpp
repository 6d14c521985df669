// The frame-rate limiter: its bookkeeping on a simulated frame loop (frames
// of given costs against the slots they are shown in), and the application's
// limiter on the fixed-step timer: a frame is due once an interval has passed,
// and a late frame does not shift the cadence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3DApplication/Framework/FramePacer.h"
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
// The frame loop on a fake clock, as the player runs it: a frame is rendered
// right after the previous one was shown, then waits until the pacer lets it
// be shown; each wait ends oversleep seconds late. Returns how many frames
// were shown up to the time span; the costs after the first ones repeat.
int FramesShown(double dInterval, const std::vector<double>& firstCosts, const std::vector<double>& repeatedCosts,
                double dOversleep, double dSpan)
{
    CFramePacer pacer;
    double dNow = 0.0;
    pacer.IsDue(dNow, dInterval);
    int nShown = 0;
    for (size_t iFrame = 0;; ++iFrame)
    {
        dNow += iFrame < firstCosts.size() ? firstCosts[iFrame]
                                           : repeatedCosts[(iFrame - firstCosts.size()) % repeatedCosts.size()];
        while (!pacer.IsDue(dNow, dInterval))
            dNow += pacer.SecondsUntilDue(dNow) + dOversleep;
        if (dNow > dSpan)
            return nShown;
        ++nShown;
    }
}
// A run of frames of one cost, then a run of another.
std::vector<double> Stretches(int nFirst, double dFirstCost, int nSecond, double dSecondCost)
{
    std::vector<double> costs(nFirst, dFirstCost);
    costs.insert(costs.end(), nSecond, dSecondCost);
    return costs;
}
} // namespace

TEST(FramePacerTest, FramesShownForFrameCosts)
{
    const double k25 = 1.0 / 25.0;
    const double k30 = 1.0 / 30.0;
    struct Case
    {
        const char* what;
        double interval;
        std::vector<double> firstCosts;
        std::vector<double> repeatedCosts;
        double oversleep;
        int expectedShown;
    };
    const Case cases[] = {
        {"frames that fit: one a slot", k25, {}, {0.030}, 0.0, 250},
        {"at 30 fps", k30, {}, {0.030}, 0.0, 300},
        {"every wait 3 ms late", k25, {}, {0.030}, 0.003, 250},
        {"every wait 15 ms late (a coarse timer)", k25, {}, {0.020}, 0.015, 250},
        {"one frame over the interval", k25, {0.030, 0.045}, {0.030}, 0.0, 250},
        {"one frame over two intervals, quick frames after it", k25, {0.030, 0.090}, {0.030}, 0.0, 250},
        {"every other frame over the interval, the mean fits", k25, {}, {0.044, 0.034}, 0.0, 250},
        {"the mean on the interval", k25, {}, {0.046, 0.034}, 0.0, 250},
        {"costs spread around a mean that fits", k25, {}, {0.036, 0.052, 0.028, 0.041, 0.033, 0.030}, 0.0, 250},
        {"one slow frame among frames that just fit", k25, {0.039, 0.070}, {0.039}, 0.0, 250},
        // A second of frames over the interval (a costlier view), then a
        // second of quick ones: the debt outgrows a couple of slots and is
        // still made up.
        {"a second of slow frames, a second of quick ones", k25, {}, Stretches(25, 0.048, 25, 0.024), 0.0, 250},
        {"frames over the interval: their own rate", k25, {}, {0.050}, 0.0, 200},
        {"frames of 1.5 intervals", k30, {}, {0.050}, 0.0, 200},
        // A stall of a second (a moved window, a paused run): the 24 slots it
        // covers are lost; the quick frames after it make up no more than two
        // slots' worth (three frames of 10 ms).
        {"a stall of a second", k25, {0.030, 1.0}, {0.010}, 0.0, 250 - 24 + 3},
    };
    // Ten seconds, and half a slot so that no frame is shown on the edge.
    const double kSpan = 10.02;
    for (const Case& c : cases)
        EXPECT_EQ(c.expectedShown, FramesShown(c.interval, c.firstCosts, c.repeatedCosts, c.oversleep, kSpan))
            << c.what;
}

TEST(FramePacerTest, WaitEndsOnTheSlot)
{
    CFramePacer pacer;
    EXPECT_DOUBLE_EQ(0.0, pacer.SecondsUntilDue(5.0)) << "not started: nothing to wait for";
    EXPECT_FALSE(pacer.IsDue(5.0, 0.04)) << "the first call starts the grid";
    EXPECT_NEAR(0.03, pacer.SecondsUntilDue(5.01), 1e-9);
    EXPECT_FALSE(pacer.IsDue(5.039, 0.04));
    EXPECT_TRUE(pacer.IsDue(5.0401, 0.04));
    EXPECT_NEAR(0.0399, pacer.SecondsUntilDue(5.0401), 1e-9) << "the next slot, not one interval from now";
    EXPECT_DOUBLE_EQ(0.0, pacer.SecondsUntilDue(5.2));
    EXPECT_TRUE(pacer.IsDue(5.2, 0.04)) << "late: shown at once";
    EXPECT_DOUBLE_EQ(0.0, pacer.SecondsUntilDue(5.2)) << "and the next one owed at once";
    pacer.ForgiveDebt(5.2, 0.04);
    EXPECT_FALSE(pacer.IsDue(5.2, 0.04)) << "a debt given up is not paid back";
    EXPECT_NEAR(0.04, pacer.SecondsUntilDue(5.2), 1e-9) << "the next slot one interval on";
    pacer.Restart();
    EXPECT_FALSE(pacer.IsDue(9.0, 0.04)) << "a restart starts the grid again";
    EXPECT_TRUE(pacer.IsDue(9.04, 0.04));
}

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
