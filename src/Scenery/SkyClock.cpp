// The sky clock. The offset keys are combined in single precision, as the
// tuned values are floats: -3.0000562668 h, 5 d and -4 months, for one, come
// out as exactly -115.125 days.
#include "Scenery/SkyClock.h"

#include <windows.h>

#include "Utils/Timer.h"
#include "Utils/TuningControl.h"

namespace
{
// FILETIME counts 100 ns from 1601; this many microseconds lie between 1601 and 1970.
const long long kMicrosecondsFrom1601To1970 = 11644473600000000LL;
}

SkyClock& SkyClock::Instance()
{
    static SkyClock* s_pInstance = new SkyClock();
    return *s_pInstance;
}

double SkyClock::JulianDayOfMicroseconds(long long llMicroseconds) const
{
    const long long llSeconds = llMicroseconds / 1000000;
    const double dFraction = (double)(llMicroseconds - llSeconds * 1000000) / 1000000.0;
    return ((double)llSeconds + dFraction) / 86400.0 * m_dSpeed + kUnixEpoch + m_dOffsetDays;
}

double SkyClock::GetJulianDay() const
{
    FILETIME ft = {};
    if (g_TimerMode == 1)
    {
        const SYSTEMTIME st = GetTimerLocalTime();
        SystemTimeToFileTime(&st, &ft);
    }
    else
    {
        GetSystemTimeAsFileTime(&ft);
    }
    const unsigned long long ullTicks = ((unsigned long long)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    const long long llMicroseconds = (long long)(ullTicks / 10) - kMicrosecondsFrom1601To1970;
    return JulianDayOfMicroseconds(llMicroseconds);
}

void SkyClock::SetOffset(float fHours, float fDays, float fMonths)
{
    const float fOffset = fMonths * 30.0f + fDays + fHours / 24.0f;
    m_dOffsetDays = fOffset;
}

void SkyClock::BindTuning(TuningControl& tuning)
{
    tuning.DefineValue("TimeOffset.Hours", 0.0f);
    tuning.DefineValue("TimeOffset.Days", 0.0f);
    tuning.DefineValue("TimeOffset.Months", 0.0f);
    tuning.DefineValue("TimeSpeed", 1.0f);
    tuning.Bind3("TimeOffset.Hours", "TimeOffset.Days", "TimeOffset.Months",
                 [this](float fHours, float fDays, float fMonths) { SetOffset(fHours, fDays, fMonths); });
    tuning.Bind1("TimeSpeed", [this](float fSpeed) { SetSpeed(fSpeed); });
}
