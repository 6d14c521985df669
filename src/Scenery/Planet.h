// A body on an orbit that moves a scene object ("PLANET_" + its name) to its
// place on a large sphere around the origin, sized by a tuned scale. The
// player makes only the Moon of it; the heliocentric machinery stays for
// other bodies.
#pragma once

#include <string>

#include <d3dx9math.h>

#include "Scenery/SolarSystemObject.h"

class GeomObject;
class Scene;
class TuningControl;

class CPlanet : public CSolarSystemObject
{
public:
    // Radius of the sphere the bodies are placed on.
    static constexpr float kSkyRadius = 300000000.0f;

    CPlanet() = default;
    ~CPlanet() override = default;
    CPlanet(const CPlanet&) = delete;
    CPlanet& operator=(const CPlanet&) = delete;

    // Binds prefix + "size" ("StarrySky.Planets." + name + "."): size scale =
    // value x 100000.
    virtual void BindTuning(TuningControl& tuning);
    // Finds "PLANET_" + name in the scene (possibly nothing), then binds.
    virtual void FindObject(Scene& scene, TuningControl& tuning);
    // Turns the object for the day; the direction is its place in the world
    // times its distance.
    virtual void UpdateOrientation(double dJulianDay, const D3DXVECTOR3& vDirection);
    // Places the object in the world of the day (SkyToWorld), where the
    // stars of that day are.
    virtual void UpdatePosition(double dJulianDay, double dSunLongitude, double dSunDistance, double dObliquity);
    // Right ascension, declination (radians) and distance (AU) of a body on
    // a heliocentric orbit, as seen on the day.
    virtual void GetEquatorialPosition(double dJulianDay, double dSunLongitude, double dSunDistance,
                                       double dObliquity, double& dRightAscension, double& dDeclination,
                                       double& dDistance);
    virtual std::string GetName() const = 0;

    // Solves the orbit of a body whose argument of perihelion and mean
    // anomaly (degrees) are set: node N, inclination i (degrees), semi-major
    // axis, eccentricity and a longitude offset (radians). Leaves the
    // ecliptic place, the distance, and w and M in radians.
    void SolveOrbit(double dNode, double dInclination, double dSemiMajorAxis, double dEccentricity,
                    double dLongitudeOffset);

    GeomObject* GetSceneObject() const { return m_pObject; }
    float GetSizeScale() const { return m_fSizeScale; }
    float GetDistanceFactor() const { return m_fDistanceFactor; }
    // The eccentric anomaly of the last SolveOrbit (degrees), for checks.
    double GetEccentricAnomaly() const { return m_dEccentricAnomaly; }

protected:
    GeomObject* m_pObject = nullptr; // not owned
    float m_fSizeScale = 1.0f;
    float m_fDistanceFactor = 0.0f;
    double m_dEccentricAnomaly = 0.0;
};
