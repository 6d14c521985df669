// The sky frame and its angles. +Z points to the north celestial pole; the
// direction whose right ascension equals the sidereal angle, on the
// celestial equator, is (0, -1, 0). Angles are in degrees.
#pragma once

#include <d3dx9math.h>

// Radians to degrees and back, as the two position models use them.
namespace SkyAngles
{
// Single-precision factor of the element model.
constexpr double kDegToRadF = 0.017453293005625408;
constexpr double kRadToDegF = 57.2957763671875;
constexpr double kRadToDegKepler = 57.29577791868205;
// Double precision, for the apparent Sun.
constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// The star field turns this many times per solar day.
constexpr double kSiderealPerSolarDay = 1.0027379038908448;
}

// The unit direction of a declination and an hour angle (degrees):
// (cos d sin h, -cos d cos h, sin d), in single precision.
D3DXVECTOR3 SkyDirection(float fDeclination, float fHourAngle);

// x - 360 floor(x / 360).
double NormaliseDegrees(double dAngle);

// The short sidereal angle of a number of days since J2000, [0, 360).
double ShortSiderealAngle(double dDays);
// The full sidereal angle of a Julian day number, with the T^2 and T^3
// terms, [0, 360).
double FullSiderealAngle(double dJulianDay);

// Declination and hour angle (right ascension minus the short sidereal
// angle of that day), degrees.
struct SkyPlace
{
    float fDeclination;
    float fHourAngle;
};
SkyPlace EquatorialToSky(double dRightAscension, double dDeclination, double dDaysSinceJ2000);

// The Sun's apparent declination and its right ascension minus the full
// sidereal angle (not normalised), for the sky clock's day plus the offset.
SkyPlace ComputeSunApparentPosition(double dDayOffset);
// The same for a given Julian day number (universal time); the intermediate
// values go to the optional record, for checks against worked examples.
struct SunApparentDetail
{
    double dLongitude; // heliocentric L of the Earth, degrees
    double dLatitude; // B, degrees
    double dRadius; // R, astronomical units
    double dNutationLongitude; // arc seconds
    double dNutationObliquity; // arc seconds
    double dMeanObliquity; // degrees
    double dApparentLongitude; // degrees
    double dRightAscension; // degrees, [0, 360)
    double dDeclination; // degrees
};
SkyPlace ComputeSunApparentPositionAt(double dJulianDay, SunApparentDetail* pDetail = nullptr);
