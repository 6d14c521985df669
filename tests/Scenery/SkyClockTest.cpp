// The sky clock: tuned offset and speed, the frozen shipped date, and the
// test-mode date.
#include <gtest/gtest.h>

#include "Scenery/SkyClock.h"
#include "Utils/Timer.h"
#include "Utils/TuningControl.h"

namespace
{
// Puts the clock back to real time after each test.
class SkyClockTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // SkyClock is a single shared instance, so an offset or speed left set here would carry
        // over into the next test.
        SkyClock::Instance().SetOffset(0, 0, 0);
        SkyClock::Instance().SetSpeed(1.0);
    }
};

// Writing through the reference is followed by NotifyKey, which tells the bound clock of the
// change. The key must already be defined, here by BindTuning.
void SetKey(TuningControl& tuning, const char* pszKey, float fValue)
{
    *tuning.GetValueRef(pszKey) = fValue;
    tuning.NotifyKey(pszKey);
}
} // namespace

TEST_F(SkyClockTest, ShippedTuningFreezesTheSkyAtItsDate)
{
    TuningControl tuning;
    *tuning.DefineValue("TimeOffset.Hours", 0) = -3.0000562668f;
    *tuning.DefineValue("TimeOffset.Days", 0) = 5;
    *tuning.DefineValue("TimeOffset.Months", 0) = -4;
    *tuning.DefineValue("TimeSpeed", 1) = 0;
    // Bound after the four keys are defined, so their tuned values are taken instead of the
    // defaults.
    SkyClock::Instance().BindTuning(tuning);

    // A month counts as 30 days: -4 * 30 + 5 - 3 / 24 = -115.125. The hours' small excess over 3
    // is about 0.0000023 day, less than half a float step at this size.
    EXPECT_EQ(-115.125, SkyClock::Instance().GetOffsetDays());
    EXPECT_EQ(2440472.375, SkyClock::Instance().GetJulianDay());
    // At speed 0 the running time adds nothing, so a second reading gives exactly the same day:
    // 2440587.5 - 115.125.
    EXPECT_EQ(2440472.375, SkyClock::Instance().GetJulianDay());
}

TEST_F(SkyClockTest, MissingKeysAreDefinedWithTheirDefaults)
{
    TuningControl tuning;
    // A speed other than the default shows that binding overwrites the clock's old value.
    SkyClock::Instance().SetSpeed(5);
    SkyClock::Instance().BindTuning(tuning);
    EXPECT_EQ(1.0, SkyClock::Instance().GetSpeed());
    EXPECT_EQ(0.0, SkyClock::Instance().GetOffsetDays());
    EXPECT_EQ(1.0f, *tuning.GetValueRef("TimeSpeed"));
}

TEST_F(SkyClockTest, ChangingOneOffsetKeyRecomputesFromAllThree)
{
    TuningControl tuning;
    SkyClock::Instance().BindTuning(tuning);
    SetKey(tuning, "TimeOffset.Months", 2);
    // 2 * 30 = 60 days; the steps below add 12 / 24, then take off 1.
    EXPECT_EQ(60.0, SkyClock::Instance().GetOffsetDays());
    SetKey(tuning, "TimeOffset.Hours", 12);
    EXPECT_EQ(60.5, SkyClock::Instance().GetOffsetDays());
    SetKey(tuning, "TimeOffset.Days", -1);
    EXPECT_EQ(59.5, SkyClock::Instance().GetOffsetDays());
}

TEST_F(SkyClockTest, SpeedScalesTheWholeSpanSince1970)
{
    SkyClock& clock = SkyClock::Instance();
    const long long llDay = 86400LL * 1000000LL;
    clock.SetSpeed(0);
    EXPECT_EQ(SkyClock::kUnixEpoch, clock.JulianDayOfMicroseconds(100 * llDay));
    clock.SetSpeed(2);
    EXPECT_EQ(SkyClock::kUnixEpoch + 200.0, clock.JulianDayOfMicroseconds(100 * llDay));
    clock.SetSpeed(1);
    // Half a second past the epoch.
    EXPECT_DOUBLE_EQ(SkyClock::kUnixEpoch + 0.5 / 86400.0, clock.JulianDayOfMicroseconds(500000));
}

TEST_F(SkyClockTest, RealTimeIsTodayInUtc)
{
    SYSTEMTIME st;
    GetSystemTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    // FILETIME counts 100 ns units from 1601: dividing by 10 gives microseconds, and the constant
    // subtracted is the span from 1601 to 1970.
    const double dExpected =
        (double)((((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime) / 10 - 11644473600000000ULL) /
            86400e6 +
        SkyClock::kUnixEpoch;
    EXPECT_NEAR(dExpected, SkyClock::Instance().GetJulianDay(), 60.0 / 86400.0);
}

// Last in this program: it switches the global timer into its test mode.
TEST_F(SkyClockTest, TestModeDateIsTheFixedTestTimeTakenAsUtc)
{
    g_TimerMode = 1;
    // 2022-08-01 01:35:25 UTC: day 2459792.5 plus 5725 s.
    const double dTestDate = 2459792.5 + 5725.0 / 86400.0;
    const double dTimer = GetGlobalTimer()->GetTime();
    // The timer is read just before the clock; the one-second tolerance covers the gap.
    EXPECT_NEAR(dTestDate + dTimer / 86400.0, SkyClock::Instance().GetJulianDay(), 1.0 / 86400.0);
}
