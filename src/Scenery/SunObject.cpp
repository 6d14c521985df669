// The low-precision elements of the Sun and the Moon (days since
// 1999-12-31 00:00 UT), the Sun's eccentric anomaly in one step.
#include "Scenery/SunObject.h"

#include <cmath>

#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"

using namespace SkyAngles;

// m_Bodies holds the address of the member m_Moon, so a member-wise copy would point into the
// original object.
CSunObject::CSunObject()
{
    m_Bodies.push_back(&m_Moon);
    m_Bodies.insert(m_Bodies.end(), m_Planets.begin(), m_Planets.end());
}

void CSunObject::Update()
{
    UpdateAt(SkyClock::Instance().GetJulianDay());
}

void CSunObject::UpdateAt(double dJulianDay)
{
    // J2000 is noon of 1 January 2000, 1.5 days after the epoch of these elements, so d is 1.5
    // there.
    const double d = dJulianDay - SkyClock::kJ2000 + 1.5;

    // The Sun.
    const double e = 0.016709 - 1.151e-9 * d;
    const double w = NormaliseElementDegrees(282.9404 + 4.70935e-5 * d);
    const double M = NormaliseElementDegrees(356.047 + 0.9856002585 * d);
    // One correction step is enough for so small an eccentricity: M 90 gives E of about 90.96
    // degrees.
    const double E = M + e * kRadToDegF * std::sin(M * kDegToRadF) * (1.0 + e * std::cos(M * kDegToRadF));
    const double xv = std::cos(E * kDegToRadF) - e;
    const double yv = std::sqrt(1.0 - e * e) * std::sin(E * kDegToRadF);
    m_dDistance = std::sqrt(xv * xv + yv * yv);
    const double v = std::atan2(yv, xv);
    m_dEclipticLongitude = (v / kDegToRadF + w) * kDegToRadF;
    m_dEclipticLatitude = 0.0;
    m_dArgumentOfPerihelion = w * kDegToRadF;
    m_dMeanAnomaly = M * kDegToRadF;

    // The Moon.
    m_Moon.m_dNode = 125.1228 - 0.0529538083 * d;
    m_Moon.m_dArgumentOfPerihelion = 318.0634 + 0.1643573223 * d;
    m_Moon.m_dMeanAnomaly = 115.3654 + 13.0649929509 * d;
    // The perturbations correct a solved orbit, so they come second. They take the Sun's anomaly
    // and perihelion set above, in radians, while the Moon's elements here are in degrees.
    m_Moon.SolveOrbit(m_Moon.m_dNode, 5.1454, 60.2666, 0.0549, 0.0);
    m_Moon.ApplyPerturbations(m_dMeanAnomaly, m_dArgumentOfPerihelion);

    m_dObliquity = (23.4393 - 3.563e-7 * d) * kDegToRadF;
    for (CPlanet* pBody : m_Bodies)
        pBody->UpdatePosition(dJulianDay, m_dEclipticLongitude, m_dDistance, m_dObliquity);
}
