// The Sun's orbital elements, and the owner of the Moon: once per frame it
// computes the elements of both, solves the Moon's orbit with its
// perturbations and lets every body place its scene object.
#pragma once

#include <vector>

#include "Scenery/Moon.h"
#include "Scenery/SolarSystemObject.h"

class CSunObject : public CSolarSystemObject
{
public:
    CSunObject();
    ~CSunObject() override = default;
    CSunObject(const CSunObject&) = delete;
    CSunObject& operator=(const CSunObject&) = delete;

    // For the sky clock's day.
    void Update();
    // For a given Julian day number: the elements, the Moon's place seen
    // from the sky's site and its light, all for that day.
    void UpdateAt(double dJulianDay);

    CMoon& GetMoon() { return m_Moon; }
    const std::vector<CPlanet*>& GetBodies() const { return m_Bodies; }
    // The obliquity of the last update, radians.
    double GetObliquity() const { return m_dObliquity; }

private:
    CMoon m_Moon;
    std::vector<CPlanet*> m_Planets; // nothing adds to it
    std::vector<CPlanet*> m_Bodies; // the Moon, then the planets; not owned
    double m_dObliquity = 0.0;
};
