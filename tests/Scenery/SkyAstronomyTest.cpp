// The sky frame, the sidereal angles and the Sun's apparent place, against
// worked examples of J. Meeus, "Astronomical Algorithms" (2nd ed., 1998):
// examples 12.a/12.b (sidereal time), 22.a (nutation and obliquity) and
// 25.b (the Sun's apparent place from the planetary series; our series is
// the book's abridged table and leaves out the 0.09" FK5 correction), and
// the Sun's declination at a solstice and an equinox (times from the US
// Naval Observatory's published seasons table).
#include <cmath>

#include <gtest/gtest.h>

#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"

namespace
{
const double kDynamicalLead = 67.184 / 86400.0;

double Dms(double dDegrees, double dMinutes, double dSeconds)
{
    const double dSign = dDegrees < 0 ? -1.0 : 1.0;
    return dSign * (std::fabs(dDegrees) + dMinutes / 60.0 + dSeconds / 3600.0);
}
double Hms(double dHours, double dMinutes, double dSeconds)
{
    return (dHours + dMinutes / 60.0 + dSeconds / 3600.0) * 15.0;
}
} // namespace

TEST(SkyFrame, DirectionsOfTheFrame)
{
    struct Case
    {
        float fDeclination, fHourAngle;
        D3DXVECTOR3 vExpected;
    };
    const Case cases[] = {
        {0, 0, {0, -1, 0}},
        {90, 0, {0, 0, 1}},
        {90, 137, {0, 0, 1}},
        {0, 90, {1, 0, 0}},
        {-90, 20, {0, 0, -1}},
        // No normalisation needed: -300 is +60.
        {0, -300, {(float)std::sin(60 * SkyAngles::kDegToRad), -(float)std::cos(60 * SkyAngles::kDegToRad), 0}},
        {30, 45, {0.8660254f * 0.70710678f, -0.8660254f * 0.70710678f, 0.5f}},
    };
    for (const Case& c : cases)
    {
        const D3DXVECTOR3 v = SkyDirection(c.fDeclination, c.fHourAngle);
        EXPECT_NEAR(c.vExpected.x, v.x, 2e-6f) << c.fDeclination << " " << c.fHourAngle;
        EXPECT_NEAR(c.vExpected.y, v.y, 2e-6f) << c.fDeclination << " " << c.fHourAngle;
        EXPECT_NEAR(c.vExpected.z, v.z, 2e-6f) << c.fDeclination << " " << c.fHourAngle;
    }
}

TEST(SkyFrame, SiderealAngles)
{
    EXPECT_DOUBLE_EQ(280.46061837, ShortSiderealAngle(0.0));
    const SkyPlace place = EquatorialToSky(280.46061837, 0.0, 0.0);
    EXPECT_EQ(0.0f, place.fHourAngle);
    EXPECT_EQ(0.0f, place.fDeclination);
    // Example 12.a: 1987 April 10, 0h UT, mean sidereal time 13h10m46.3668s.
    EXPECT_NEAR(Hms(13, 10, 46.3668), FullSiderealAngle(2446895.5), 1e-6);
    // Example 12.b: 19h21m00s UT the same day: 128.7378734 degrees.
    EXPECT_NEAR(128.7378734, FullSiderealAngle(2446896.30625), 1e-6);
    // The short angle leaves out only the T^2 and T^3 terms.
    EXPECT_NEAR(FullSiderealAngle(2446895.5), ShortSiderealAngle(2446895.5 - SkyClock::kJ2000), 1e-4);
    EXPECT_DOUBLE_EQ(350.0, NormaliseDegrees(-10.0));
}

TEST(SunApparentPosition, NutationAndObliquityOfExample22a)
{
    // 1987 April 10, 0h dynamical time.
    SunApparentDetail detail;
    ComputeSunApparentPositionAt(2446895.5 - kDynamicalLead, &detail);
    EXPECT_NEAR(-3.788, detail.dNutationLongitude, 0.002);
    EXPECT_NEAR(9.443, detail.dNutationObliquity, 0.002);
    EXPECT_NEAR(Dms(23, 26, 27.407), detail.dMeanObliquity, 0.002 / 3600.0);
}

TEST(SunApparentPosition, ApparentPlaceOfExample25b)
{
    // 1992 October 13.0 dynamical time.
    const double dJulianDay = 2448908.5 - kDynamicalLead;
    SunApparentDetail detail;
    const SkyPlace place = ComputeSunApparentPositionAt(dJulianDay, &detail);
    EXPECT_NEAR(19.907372, detail.dLongitude, 0.00003);
    EXPECT_NEAR(-0.000179, detail.dLatitude, 0.00002);
    EXPECT_NEAR(0.99760775, detail.dRadius, 0.000002);
    EXPECT_NEAR(Dms(199, 54, 21.56), detail.dApparentLongitude, 0.5 / 3600.0);
    EXPECT_NEAR(Hms(13, 13, 30.749), detail.dRightAscension, 0.5 / 3600.0);
    EXPECT_NEAR(Dms(-7, 47, 1.74), detail.dDeclination, 0.5 / 3600.0);
    // The result pairs the declination with the right ascension minus the
    // full sidereal angle of the day, not normalised.
    EXPECT_NEAR(detail.dDeclination, place.fDeclination, 1e-5);
    EXPECT_NEAR(detail.dRightAscension - FullSiderealAngle(dJulianDay), place.fHourAngle, 1e-4);
}

TEST(SunApparentPosition, SolsticeAndEquinoxDeclinations)
{
    struct Case
    {
        const char* pszWhat;
        double dJulianDay; // UT
        double dSign; // of the declination as a part of the true obliquity
        double dTolerance;
    };
    const Case cases[] = {
        // 2024 June 20, 20:51 UT: the Sun stands at the (true) obliquity.
        {"June solstice 2024", 2460481.5 + (20 + 51 / 60.0) / 24.0, 1.0, 0.0002},
        // 2024 December 21, 09:20 UT.
        {"December solstice 2024", 2460665.5 + (9 + 20 / 60.0) / 24.0, -1.0, 0.0002},
        // 2024 March 20, 03:06 UT: on the equator (the Sun moves 0.4 degrees a
        // day, 0.0003 degrees in the minute the time is rounded to).
        {"March equinox 2024", 2460389.5 + (3 + 6 / 60.0) / 24.0, 0.0, 0.0005},
    };
    for (const Case& c : cases)
    {
        SunApparentDetail detail;
        ComputeSunApparentPositionAt(c.dJulianDay, &detail);
        const double dTrueObliquity = detail.dMeanObliquity + detail.dNutationObliquity / 3600.0;
        EXPECT_NEAR(23.436, dTrueObliquity, 0.003) << c.pszWhat;
        EXPECT_NEAR(c.dSign * dTrueObliquity, detail.dDeclination, c.dTolerance) << c.pszWhat;
    }
}

TEST(SunApparentPosition, TheSkyClockDayIsUsed)
{
    SkyClock& clock = SkyClock::Instance();
    clock.SetSpeed(0);
    clock.SetOffset(-3.0000562668f, 5, -4);
    const SkyPlace place = ComputeSunApparentPosition(0);
    const SkyPlace direct = ComputeSunApparentPositionAt(2440472.375);
    EXPECT_EQ(direct.fDeclination, place.fDeclination);
    EXPECT_EQ(direct.fHourAngle, place.fHourAngle);
    const SkyPlace nextDay = ComputeSunApparentPosition(1.0);
    EXPECT_EQ(ComputeSunApparentPositionAt(2440473.375).fDeclination, nextDay.fDeclination);
    // 1969 September 7: the Sun a few days before the equinox, north of it.
    EXPECT_GT(place.fDeclination, 4.0f);
    EXPECT_LT(place.fDeclination, 7.0f);
    clock.SetOffset(0, 0, 0);
    clock.SetSpeed(1);
}
