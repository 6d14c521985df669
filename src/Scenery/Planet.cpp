// The element model of a body on an orbit, and the placement of its scene
// object in the sky frame.
#include "Scenery/Planet.h"

#include <cmath>

#include "Scene/GeomObject.h"
#include "Scene/Scene.h"
#include "Scenery/SkyFrame.h"
#include "Utils/TuningControl.h"

using namespace SkyAngles;

// The remainder keeps the angle's sign because trunc rounds toward zero, so negatives need one
// more turn: 750 gives 30, and -30 stays -30 and then becomes 330.
double NormaliseElementDegrees(double dAngle)
{
    double dOut = dAngle - 360.0 * std::trunc(dAngle / 360.0);
    if (dOut < 0.0)
        dOut += 360.0;
    return dOut;
}

void CPlanet::BindTuning(TuningControl& tuning)
{
    const std::string strKey = "StarrySky.Planets." + GetName() + ".size";
    tuning.DefineValue(strKey, 1.0f);
    tuning.Bind1(strKey, [this](float fSize) { m_fSizeScale = fSize * 100000.0f; });
}

// An object of another type counts as not found, which makes UpdatePosition do nothing. m_pObject
// is set before the virtual BindTuning call because CMoon's callback discards its values while
// there is no object.
void CPlanet::FindObject(Scene& scene, TuningControl& tuning)
{
    Object* pObject = scene.FindObject("PLANET_" + GetName());
    m_pObject = (pObject && pObject->GetType() == Object::kGeomObject) ? static_cast<GeomObject*>(pObject) : nullptr;
    BindTuning(tuning);
}

void CPlanet::UpdateOrientation(double, const D3DXVECTOR3&)
{
}

// Takes the two member elements in degrees and leaves them in radians, so both must be set afresh
// before each call; a second call would read radians as degrees.
void CPlanet::SolveOrbit(double dNode, double dInclination, double dSemiMajorAxis, double dEccentricity,
                         double dLongitudeOffset)
{
    const double dM = NormaliseElementDegrees(m_dMeanAnomaly);
    const double dW = NormaliseElementDegrees(m_dArgumentOfPerihelion);
    const double dN = NormaliseElementDegrees(dNode);
    m_dMeanAnomaly = dM;
    m_dArgumentOfPerihelion = dW;

    const double e = dEccentricity;
    double dE = dM + e * kRadToDegF * std::sin(dM * kDegToRadF) * (1.0 + e * std::cos(dM * kDegToRadF));
    // The first guess is kept for nearly circular orbits; others are refined by Newton's method on
    // Kepler's equation, in degrees, until a step is below 1e-6. With M = 90 and e = 0.1 the guess
    // is 95.73 and the first pass gives 95.70.
    if (e > 0.05)
    {
        for (int i = 0; i < 100; ++i)
        {
            const double dNext = dE - (dE - e * kRadToDegKepler * std::sin(dE * kDegToRadF) - dM) /
                                          (1.0 - e * std::cos(dE * kDegToRadF));
            const bool bDone = std::fabs(dNext - dE) < 1e-6;
            dE = dNext;
            if (bDone)
                break;
        }
    }
    m_dEccentricAnomaly = dE;

    // Place in the orbit's plane with the focus at the origin, hence the - e: at dE = 0 the body
    // is at its nearest, a(1 - e). The square root needs e no greater than 1.
    const double xv = dSemiMajorAxis * (std::cos(dE * kDegToRadF) - e);
    const double yv = dSemiMajorAxis * std::sqrt(1.0 - e * e) * std::sin(dE * kDegToRadF);
    m_dDistance = std::sqrt(xv * xv + yv * yv);
    const double v = std::atan2(yv, xv);

    const double u = (v / kDegToRadF + dW) * kDegToRadF;
    const double N = dN * kDegToRadF;
    const double inc = dInclination * kDegToRadF;
    const double r = m_dDistance;
    const double xh = r * (std::cos(N) * std::cos(u) - std::sin(N) * std::sin(u) * std::cos(inc));
    const double yh = r * (std::sin(N) * std::cos(u) + std::cos(N) * std::sin(u) * std::cos(inc));
    const double zh = r * std::sin(u) * std::sin(inc);
    m_dEclipticLatitude = std::atan2(zh, std::sqrt(xh * xh + yh * yh));
    // Left unwrapped, since the position methods use it only through sine and cosine.
    m_dEclipticLongitude = std::atan2(yh, xh) + dLongitudeOffset;

    m_dArgumentOfPerihelion = dW * kDegToRadF;
    m_dMeanAnomaly = dM * kDegToRadF;
}

// Adding the Sun's vector as seen from Earth moves the origin from Sun to Earth, so both distances
// must share a unit. The sum is then turned about the x axis by the obliquity.
void CPlanet::GetEquatorialPosition(double, double dSunLongitude, double dSunDistance, double dObliquity,
                                    double& dRightAscension, double& dDeclination, double& dDistance)
{
    const double r = m_dDistance;
    const double dLon = m_dEclipticLongitude;
    const double dLat = m_dEclipticLatitude;
    const double xg = r * std::cos(dLat) * std::cos(dLon) + dSunDistance * std::cos(dSunLongitude);
    const double yg = r * std::cos(dLat) * std::sin(dLon) + dSunDistance * std::sin(dSunLongitude);
    const double zg = r * std::sin(dLat);
    const double xe = xg;
    const double ye = yg * std::cos(dObliquity) - zg * std::sin(dObliquity);
    const double ze = yg * std::sin(dObliquity) + zg * std::cos(dObliquity);
    dRightAscension = std::atan2(ye, xe);
    dDeclination = std::atan2(ze, std::sqrt(xe * xe + ye * ye));
    dDistance = std::sqrt(xe * xe + ye * ye + ze * ze);
}

void CPlanet::UpdatePosition(double dJulianDay, double dSunLongitude, double dSunDistance, double dObliquity)
{
    if (!m_pObject)
        return;
    double dAlpha, dDelta, dDistance;
    GetEquatorialPosition(dJulianDay, dSunLongitude, dSunDistance, dObliquity, dAlpha, dDelta, dDistance);
    // Replaces the orbit's radius with the observed distance, so SolveOrbit must run again before
    // the next update.
    m_dDistance = dDistance;
    // atan2 gives -pi to pi; a right ascension of -pi/2 becomes 270 degrees.
    if (dAlpha < 0.0)
        dAlpha += 6.2831854820251465;
    dAlpha *= kRadToDegKepler;
    dDelta *= kRadToDegKepler;

    const D3DXVECTOR3 vPosition = WorldDirection(dAlpha, dDelta, dJulianDay) * kSkyRadius;

    const float fScale = m_fDistanceFactor * m_fSizeScale;
    D3DXMATRIX mScale, mTranslation;
    D3DXMatrixScaling(&mScale, fScale, fScale, fScale);
    D3DXMatrixTranslation(&mTranslation, vPosition.x, vPosition.y, vPosition.z);
    // Scale comes first so that it does not multiply the translation.
    D3DXMatrixMultiply(&m_pObject->m_LocalMatrix, &mScale, &mTranslation);
    m_pObject->ResetUpdated();

    // Comes last because CMoon's override multiplies its rotation into the matrix just rebuilt.
    UpdateOrientation(dJulianDay, vPosition * (float)m_dDistance);
}
