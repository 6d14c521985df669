// The orbital state every sky body carries.
#pragma once

class CSolarSystemObject
{
public:
    virtual ~CSolarSystemObject() = default;

    // Degrees while being computed, radians afterwards.
    double m_dArgumentOfPerihelion = 0.0;
    double m_dMeanAnomaly = 0.0;
    // Radians.
    double m_dEclipticLongitude = 0.0;
    double m_dEclipticLatitude = 0.0;
    double m_dDistance = 0.0;
};

// The element model's normalisation to [0, 360): x - 360 trunc(x / 360),
// plus 360 when negative.
double NormaliseElementDegrees(double dAngle);
