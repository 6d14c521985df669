// The one clock every sky computation asks for "now": the system's UTC time
// as a Julian day number, its span since 1970 scaled by a tuned speed and
// shifted by a tuned offset, so the sky can be frozen at a chosen moment or
// run fast. The clock reads the system time on every call.
#pragma once

class TuningControl;

class SkyClock
{
public:
    // J2000.0 and the Unix epoch as Julian day numbers.
    static constexpr double kJ2000 = 2451545.0;
    static constexpr double kUnixEpoch = 2440587.5;

    // Created on first use, never freed.
    static SkyClock& Instance();

    // The day number of "now". In the global timer's test mode the moment is
    // the timer's local test time, taken as if it were UTC.
    double GetJulianDay() const;

    // Defines and binds "TimeOffset.Hours", "TimeOffset.Days",
    // "TimeOffset.Months" (a month is 30 days) and "TimeSpeed".
    void BindTuning(TuningControl& tuning);

    // The day number of a moment given as microseconds since 1970.
    double JulianDayOfMicroseconds(long long llMicroseconds) const;

    // What the bindings set.
    void SetOffset(float fHours, float fDays, float fMonths);
    void SetSpeed(double dSpeed) { m_dSpeed = dSpeed; }
    // An offset in double precision (a tool's or a test's moment).
    void SetOffsetDays(double dDays) { m_dOffsetDays = dDays; }
    double GetOffsetDays() const { return m_dOffsetDays; }
    double GetSpeed() const { return m_dSpeed; }

private:
    SkyClock() = default;

    double m_dOffsetDays = 0.0;
    double m_dSpeed = 1.0;
};
