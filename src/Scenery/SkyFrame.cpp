// The sky frame's direction and sidereal angles.
#include "Scenery/SkyFrame.h"

#include <cmath>

#include "Scenery/SkyClock.h"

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
    return dAngle - 360.0 * std::floor(dAngle / 360.0);
}

double ShortSiderealAngle(double dDays)
{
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
    place.fHourAngle = (float)(dRightAscension - ShortSiderealAngle(dDaysSinceJ2000));
    return place;
}
