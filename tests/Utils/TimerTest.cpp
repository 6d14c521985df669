// Timers in the screenshot test mode: the global debug timer steps by a fixed
// amount, and the base clocks read it, so every case sets its own times.
#include <gtest/gtest.h>

#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"
#include "Utils/Timers/GlobalRealTimer.h"
#include "Utils/Timers/MultimediaTimer.h"
#include "Utils/Timers/QueryPerformanceTimer.h"

namespace
{

// Tests the timers with a clock the test controls. With g_TimerMode at 1, GetGlobalTimer returns
// the debug timer, and the base clocks take their reading from it, so SetClock moves time for the
// timers under test without waiting. The usual pattern is to make a timer at one reading, move the
// clock, and check the difference, scaled by the speed where the timer has one. The fixture resets
// the debug timer before each test and sets the mode back to 0 afterwards.
const double kDebugStep = 0.009999999776482582; // 0.01 in single precision

class TestModeTimers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before GetGlobalTimer, which picks the timer by this mode.
        g_TimerMode = 1;
        m_pDebug = dynamic_cast<CGlobalDebugTimer*>(GetGlobalTimer());
        ASSERT_NE(m_pDebug, nullptr);
        // For the debug timer the speed is the seconds added by each Update. The object is shared
        // between tests, so step and time are put back here.
        m_pDebug->SetSpeed(0.01f);
        m_pDebug->SetTime(0.0f);
    }
    void TearDown() override { g_TimerMode = 0; }

    // The base clocks' reading, in seconds.
    void SetClock(double dSeconds) { m_pDebug->SetTimeExact(dSeconds); }

    CGlobalDebugTimer* m_pDebug = nullptr;
};

} // namespace

TEST_F(TestModeTimers, DebugTimerStepsByTheFixedAmount)
{
    for (int i = 0; i < 100; ++i)
    {
        m_pDebug->Update();
        EXPECT_EQ(m_pDebug->GetFrameTime(), kDebugStep);
    }
    EXPECT_NEAR(m_pDebug->GetTime(), 100 * kDebugStep, 1e-12);
    EXPECT_EQ(m_pDebug->GetSpeed(), 0.0);
    EXPECT_EQ(m_pDebug->GetAverageFrameTime(), 0.0);
    // Pausing does not hold the debug timer: the next Update still makes it 101 steps.
    m_pDebug->Pause();
    m_pDebug->Update();
    EXPECT_NEAR(m_pDebug->GetTime(), 101 * kDebugStep, 1e-12);

    SYSTEMTIME now = GetTimerLocalTime();
    EXPECT_EQ(now.wYear, 2022);
    EXPECT_EQ(now.wMonth, 8);
    EXPECT_EQ(now.wDay, 1);
    EXPECT_EQ(now.wDayOfWeek, 1);
    EXPECT_EQ(now.wHour, 1);
    EXPECT_EQ(now.wMinute, 35);
    // 101 steps of 0.01 s are 1010 ms, counted from 01:35:25 on that fixed date; the millisecond
    // allowed is for rounding.
    int nMilliseconds = now.wSecond * 1000 + now.wMilliseconds;
    EXPECT_NEAR(nMilliseconds, 25000 + 1010, 1);
}

TEST_F(TestModeTimers, GlobalTimerOfTestModeIsKeptApartFromTheRealOne)
{
    g_TimerMode = 0;
    CTimer* pReal = GetGlobalTimer();
    g_TimerMode = 1;
    EXPECT_NE(pReal, m_pDebug);
    EXPECT_EQ(GetGlobalTimer(), m_pDebug);
    EXPECT_EQ(dynamic_cast<CGlobalDebugTimer*>(pReal), nullptr);

    // The real one follows the machine's clock.
    g_TimerMode = 0;
    pReal->Update();
    Sleep(30);
    // The first Update sets the starting point, so this frame spans the sleep. 0.02 leaves room
    // for a coarse clock, 5.0 for a busy machine.
    pReal->Update();
    EXPECT_GT(pReal->GetFrameTime(), 0.02);
    EXPECT_LT(pReal->GetFrameTime(), 5.0);
    SYSTEMTIME wall = GetTimerLocalTime();
    EXPECT_NE(wall.wYear, 0);
}

template <class T>
class GlobalRealTimerTest : public TestModeTimers
{
};

typedef ::testing::Types<CQueryPerformanceTimer, CMultimediaTimer> BaseClocks;
TYPED_TEST_SUITE(GlobalRealTimerTest, BaseClocks);

TYPED_TEST(GlobalRealTimerTest, AdvancesByTheBaseClockAndSkipsPauses)
{
    // In a typed test the fixture depends on TypeParam, so its members are found only through
    // this->.
    this->SetClock(10.0);
    CGlobalRealTimer<TypeParam> timer;
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
    this->SetClock(10.5);
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.GetFrameTime(), 0.5);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.5);

    timer.Pause();
    EXPECT_EQ(timer.GetFrameTime(), 0.0);
    this->SetClock(15.5);
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.5);
    timer.Resume();
    this->SetClock(15.75);
    // Counts from the resume at 15.5, so the frame is 0.25 s and the five paused seconds never
    // enter the time.
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.GetFrameTime(), 0.25);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.75);

    timer.SetSpeed(0.5f);
    EXPECT_EQ(timer.GetSpeed(), 0.5);
    this->SetClock(16.75);
    timer.Update();
    EXPECT_DOUBLE_EQ(timer.GetFrameTime(), 0.5);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 1.25);

    timer.SetFrameTime(0.125f);
    EXPECT_EQ(timer.GetFrameTime(), 0.125);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 1.25);

    timer.SetTime(100.0f);
    EXPECT_EQ(timer.GetTime(), 100.0);
    EXPECT_EQ(timer.GetFrameTime(), 0.0);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
    this->SetClock(18.75);
    timer.Update();
    // The last Update was at 16.75, so two seconds at half speed add 1 to the 100 set; SetTime
    // kept the speed and restarted the average.
    EXPECT_DOUBLE_EQ(timer.GetTime(), 101.0);
    EXPECT_DOUBLE_EQ(timer.GetAverageFrameTime(), 1.0);
}

struct WrapCase
{
    double dStartSeconds;
    double dElapsedSeconds;
};

class MultimediaTimerWrap : public TestModeTimers, public ::testing::WithParamInterface<WrapCase>
{
};

TEST_P(MultimediaTimerWrap, CountsLongRunsAndClockWrapsForward)
{
    SetClock(GetParam().dStartSeconds);
    CMultimediaTimer timer;
    SetClock(GetParam().dStartSeconds + GetParam().dElapsedSeconds);
    EXPECT_NEAR(timer.GetTime(), GetParam().dElapsedSeconds, 0.002);
}

// 4294967.296 s is 2^32 ms. Starting one second before it and running three, the reading goes from
// about 4294966296 to 2000, and the unsigned difference is still 3000. Every span here is below
// 2^32 ms, about 49.7 days; a longer one could not be told from two readings.
INSTANTIATE_TEST_SUITE_P(
    Spans, MultimediaTimerWrap,
    ::testing::Values(WrapCase{0.0, 3.0},
                      // more than 2^31 ms: a signed difference would go negative
                      WrapCase{0.0, 25.0 * 24 * 3600},
                      WrapCase{1000.0, 40.0 * 24 * 3600},
                      // the 32-bit millisecond reading wraps during the span
                      WrapCase{4294967.296 - 1.0, 3.0},
                      WrapCase{4294967.296 - 10.0 * 24 * 3600, 20.0 * 24 * 3600}));

TEST_F(TestModeTimers, MultimediaTimerSpeedChangeKeepsTheTime)
{
    SetClock(1.0);
    CMultimediaTimer timer;
    EXPECT_EQ(timer.GetSpeed(), 0.0);
    SetClock(3.0);
    // The two seconds so far are kept at the old rate and just the later ones count double: 2 at
    // clock 3, 4 at clock 4.
    timer.SetSpeed(2.0f);
    EXPECT_NEAR(timer.GetTime(), 2.0, 1e-6);
    SetClock(4.0);
    EXPECT_NEAR(timer.GetTime(), 4.0, 1e-6);
    timer.SetTime(1.5f);
    SetClock(4.5);
    EXPECT_NEAR(timer.GetTime(), 2.5, 1e-6);
}

TEST_F(TestModeTimers, PerformanceTimerReadsMillisecondsInTestMode)
{
    SetClock(2.0);
    CQueryPerformanceTimer timer;
    SetClock(2.5);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.5);
    timer.SetTime(7.0f);
    SetClock(3.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 7.5);
    // This timer takes no speed: GetSpeed stays 0 and the time is not touched.
    timer.SetSpeed(4.0f);
    EXPECT_EQ(timer.GetSpeed(), 0.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 7.5);
}

TEST_F(TestModeTimers, LocalTimerRunsAtItsOwnSpeed)
{
    SetClock(10.0);
    CLocalTimer local(2.0f, 0.0, GetGlobalTimer());
    SetClock(12.0);
    EXPECT_DOUBLE_EQ(local.GetTime(), 4.0);
    EXPECT_EQ(local.GetSpeed(), 2.0);

    m_pDebug->SetSpeed(0.25f);
    EXPECT_DOUBLE_EQ(local.GetFrameTime(), 0.5);
    EXPECT_EQ(local.GetAverageFrameTime(), 0.0);

    local.SetTime(1.0f);
    SetClock(13.0);
    EXPECT_DOUBLE_EQ(local.GetTime(), 3.0);

    // Without a timer given, the local timer follows the global one.
    CLocalTimer defaulted;
    SetClock(14.5);
    EXPECT_DOUBLE_EQ(defaulted.GetTime(), 1.5);
}

struct SpeedChangeCase
{
    bool bAdjustable;
    double dTimeAt20;
    double dTimeAt21;
};

class LocalTimerSpeedChange : public TestModeTimers, public ::testing::WithParamInterface<SpeedChangeCase>
{
};

TEST_P(LocalTimerSpeedChange, CountsTheUnreadSpanAtTheOldOrNewSpeed)
{
    SetClock(0.0);
    CLocalTimer plain(1.0f, 0.0, m_pDebug);
    CAdjustableLocalTimer adjustable(1.0f, 0.0, m_pDebug);
    CLocalTimer& timer = GetParam().bAdjustable ? adjustable : plain;
    SetClock(10.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 10.0);
    SetClock(20.0);
    timer.SetSpeed(3.0f);
    // Ten seconds were settled by the read at 10, ten more are unread when the speed changes. The
    // plain timer counts them at 1, giving 20; the adjustable one at 3, giving 40. One more second
    // adds 3 to either.
    EXPECT_DOUBLE_EQ(timer.GetTime(), GetParam().dTimeAt20);
    SetClock(21.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), GetParam().dTimeAt21);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LocalTimerSpeedChange,
                         ::testing::Values(SpeedChangeCase{false, 20.0, 23.0}, SpeedChangeCase{true, 40.0, 43.0}));

TEST_F(TestModeTimers, AdjustableLocalTimerHasNoAverage)
{
    SetClock(0.0);
    CAdjustableLocalTimer timer(2.0f, 5.0, m_pDebug);
    EXPECT_EQ(timer.GetAverageFrameTime(), 0.0);
    SetClock(1.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 7.0);
}
