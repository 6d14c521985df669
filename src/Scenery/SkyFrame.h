// The sky frame and its angles. +Z points to the north celestial pole; the
// direction whose right ascension equals the sidereal angle, on the
// celestial equator, is (0, -1, 0). Angles are in degrees.
//
// The world the sky is drawn into is the observer's: the zenith of one fixed
// place on Earth is +Z, north -X and east +Y. Everything in the sky (stars,
// space boxes, the Moon and the sunlight on it) is turned into it by the one
// matrix of SkyToWorld, so that they rise and set together.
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
}

// The place the sky is seen from: degrees, east longitude positive. At 59
// degrees north the Sun of a summer dusk stands north of north-west, where
// the scene's setting sun is.
namespace SkySite
{
constexpr float kLatitude = 59.0f;
constexpr float kLongitude = -110.2427749633789f;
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

// The rotation that takes the site's zenith in the sky frame to +Z (and the
// world to the sky frame); it depends only on the site.
D3DXMATRIX ObserverRotation();
// The turn of the sky about the pole (radians) since the sidereal angle was
// that of J2000.0: minus the full sidereal angle of the day less its value
// at J2000.0, so the sky keeps the same time as the Sun and the Moon.
float SiderealSpin(double dJulianDay);
// The matrix that turns a direction given with the hour angle of J2000.0
// (right ascension minus 280.46061837, as EquatorialToSky(ra, dec, 0) gives
// it) into the world of the day: the spin about the pole, then the
// observer's inverse rotation.
D3DXMATRIX SkyToWorld(double dJulianDay);
// The world direction of a right ascension and declination (degrees) on the
// day, through SkyToWorld.
D3DXVECTOR3 WorldDirection(double dRightAscension, double dDeclination, double dJulianDay);

// A right ascension and declination (degrees) on the mean equator and
// equinox of a day, carried to those of J2000.0, which the star catalogue's
// places are given for (the 1976 precession angles).
void PrecessToJ2000(double dJulianDay, double& dRightAscension, double& dDeclination);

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
// The unit direction toward the Sun's apparent place in the world of the day
// (SkyToWorld): where sunlight on the Moon comes from.
D3DXVECTOR3 SunInWorld(double dJulianDay);
