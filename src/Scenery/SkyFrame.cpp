// The sky frame's direction and sidereal angles.
#include "Scenery/SkyFrame.h"

#include <algorithm>
#include <cmath>

#include "Scenery/SkyClock.h"

// Turns equatorial angles into directions in the observer's world. EquatorialToSky makes a right
// ascension and declination into sky angles, SkyDirection makes those a unit vector, and the
// matrix of SkyToWorld carries it into the world; WorldDirection runs the whole chain. Vectors are
// rows, so in a product the left matrix acts first.
D3DXVECTOR3 SkyDirection(float fDeclination, float fHourAngle)
{
    const D3DXVECTOR3 vMinusX(-1.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 vZ(0.0f, 0.0f, 1.0f);
    D3DXQUATERNION qDeclination, qHourAngle;
    D3DXQuaternionRotationAxis(&qDeclination, &vMinusX, fDeclination * (float)SkyAngles::kDegToRadF);
    D3DXQuaternionRotationAxis(&qHourAngle, &vZ, fHourAngle * (float)SkyAngles::kDegToRadF);
    D3DXMATRIX mDeclination, mHourAngle, mBoth;
    D3DXMatrixRotationQuaternion(&mDeclination, &qDeclination);
    D3DXMatrixRotationQuaternion(&mHourAngle, &qHourAngle);
    D3DXMatrixMultiply(&mBoth, &mDeclination, &mHourAngle);
    const D3DXVECTOR3 vSouth(0.0f, -1.0f, 0.0f);
    D3DXVECTOR3 vOut;
    D3DXVec3TransformCoord(&vOut, &vSouth, &mBoth);
    D3DXVec3Normalize(&vOut, &vOut);
    return vOut;
}

double NormaliseDegrees(double dAngle)
{
    // Floor rather than truncation brings negative angles into range: -30 gives floor(-0.083) = -1
    // and so 330.
    return dAngle - 360.0 * std::floor(dAngle / 360.0);
}

double ShortSiderealAngle(double dDays)
{
    // One day after J2000 the sum is 641.446, which comes out as 281.446: the sky gains almost a
    // degree a day.
    return NormaliseDegrees(dDays * 360.98564736629 + 280.46061837);
}

double FullSiderealAngle(double dJulianDay)
{
    const double dDays = dJulianDay - SkyClock::kJ2000;
    const double dT = dDays / 36525.0;
    return NormaliseDegrees(280.46061837 + 360.98564736629 * dDays + 0.000387933 * dT * dT -
                            dT * dT * dT / 38710000.0);
}

SkyPlace EquatorialToSky(double dRightAscension, double dDeclination, double dDaysSinceJ2000)
{
    SkyPlace place;
    place.fDeclination = (float)dDeclination;
    // Left unnormalised: right ascension 10 at day 0 gives -270.46, which SkyDirection turns to
    // the same place as 89.54.
    place.fHourAngle = (float)(dRightAscension - ShortSiderealAngle(dDaysSinceJ2000));
    return place;
}

D3DXMATRIX ObserverRotation()
{
    const D3DXVECTOR3 z = SkyDirection(SkySite::kLatitude, SkySite::kLongitude);
    const D3DXVECTOR3 vPole(0.0f, 0.0f, 1.0f);
    D3DXVECTOR3 a;
    D3DXVec3Cross(&a, &z, &vPole);
    D3DXVec3Normalize(&a, &a);
    D3DXMATRIX r1;
    // Carries +Z onto the site's zenith, which at latitude 59 lies 31 degrees from the pole. At a
    // pole itself the cross product above would vanish and leave no axis.
    D3DXMatrixRotationAxis(&r1, &a, -acosf(z.z));
    const D3DXVECTOR3 vMinusX(-1.0f, 0.0f, 0.0f);
    D3DXVECTOR3 xTurned;
    D3DXVec3TransformNormal(&xTurned, &vMinusX, &r1);
    D3DXVec3Normalize(&xTurned, &xTurned);
    D3DXVECTOR3 w, b;
    D3DXVec3Cross(&w, &a, &z);
    D3DXVec3Normalize(&w, &w);
    D3DXVec3Cross(&b, &xTurned, &w);
    D3DXVec3Normalize(&b, &b);
    D3DXMATRIX r2;
    // Turns the carried -X onto w, the site's north. Both are perpendicular to the zenith, so the
    // axis runs along it and the first turn's result stays.
    D3DXMatrixRotationAxis(&r2, &b, acosf(D3DXVec3Dot(&xTurned, &w)));
    D3DXMATRIX r;
    D3DXMatrixMultiply(&r, &r1, &r2);
    return r;
}

float SiderealSpin(double dJulianDay)
{
    const double dTurned = NormaliseDegrees(FullSiderealAngle(dJulianDay) - FullSiderealAngle(SkyClock::kJ2000));
    // Zero at J2000.0 and about -0.0172 a day later; the result lies between minus one full turn
    // and 0.
    return (float)(-dTurned * SkyAngles::kDegToRad);
}

D3DXMATRIX SkyToWorld(double dJulianDay)
{
    // The site is fixed: its rotation is worked out once.
    static const D3DXMATRIX s_ToWorld = [] {
        const D3DXMATRIX observer = ObserverRotation();
        D3DXMATRIX inverse;
        D3DXMatrixInverse(&inverse, nullptr, &observer);
        return inverse;
    }();
    D3DXMATRIX spin, out;
    D3DXMatrixRotationZ(&spin, SiderealSpin(dJulianDay));
    // The spin is about the pole of the sky frame, so it must act before the change to the world.
    D3DXMatrixMultiply(&out, &spin, &s_ToWorld);
    return out;
}

D3DXVECTOR3 WorldDirection(double dRightAscension, double dDeclination, double dJulianDay)
{
    // Day 0 is deliberate: SkyToWorld adds the turn since J2000.0, and the real day here would
    // count it twice.
    const SkyPlace place = EquatorialToSky(dRightAscension, dDeclination, 0.0);
    const D3DXMATRIX toWorld = SkyToWorld(dJulianDay);
    D3DXVECTOR3 vWorld;
    const D3DXVECTOR3 vSky = SkyDirection(place.fDeclination, place.fHourAngle);
    D3DXVec3TransformNormal(&vWorld, &vSky, &toWorld);
    return vWorld;
}

void PrecessToJ2000(double dJulianDay, double& dRightAscension, double& dDeclination)
{
    const double T = (dJulianDay - SkyClock::kJ2000) / 36525.0;
    const double kArcSecond = SkyAngles::kDegToRad / 3600.0;
    const double dZeta = (2306.2181 * T + 0.30188 * T * T + 0.017998 * T * T * T) * kArcSecond;
    const double dZ = (2306.2181 * T + 1.09468 * T * T + 0.018203 * T * T * T) * kArcSecond;
    const double dTheta = (2004.3109 * T - 0.42665 * T * T - 0.041833 * T * T * T) * kArcSecond;
    const double a = dRightAscension * SkyAngles::kDegToRad, d = dDeclination * SkyAngles::kDegToRad;
    // The precession from J2000.0 to the day turns about z by -zeta, about y
    // by theta, about z by -z; back is the same turns undone in the other
    // order.
    double x = std::cos(d) * std::cos(a), y = std::cos(d) * std::sin(a), z = std::sin(d);
    auto TurnZ = [&](double dAngle) { // the frame by dAngle about z
        const double c = std::cos(dAngle), s = std::sin(dAngle);
        // Both new values are computed before either is stored, as each needs the old pair.
        const double x2 = c * x + s * y, y2 = -s * x + c * y;
        x = x2, y = y2;
    };
    auto TurnY = [&](double dAngle) {
        const double c = std::cos(dAngle), s = std::sin(dAngle);
        const double x2 = c * x - s * z, z2 = s * x + c * z;
        x = x2, z = z2;
    };
    TurnZ(dZ);
    TurnY(-dTheta);
    TurnZ(dZeta);
    dRightAscension = NormaliseDegrees(std::atan2(y, x) * SkyAngles::kRadToDeg);
    // Rounding can push z just past 1, where asin would return NaN.
    dDeclination = std::asin(std::max(-1.0, std::min(1.0, z))) * SkyAngles::kRadToDeg;
}
