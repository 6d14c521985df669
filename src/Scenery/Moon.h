// The Moon: its geocentric orbit with the main lunar perturbations and its
// parallax for the sky's site (the Moon is near enough for the place on
// Earth to move it by up to a degree among the stars), its scene object
// placed in the world of the day with the stars, sized by its distance and
// turned (never mirrored) so that its +Y faces the viewer and its +Z the
// ecliptic's north, and the light of its "Moon" effect: the direction
// sunlight travels in the world, the ambient floor and the intensity.
#pragma once

#include <memory>

#include "Effects/EffectManager.h"
#include "Engine/EffectVariable.h"
#include "Scenery/Planet.h"

class Technique;

class CMoon : public CPlanet, public EffectUpdateObserver
{
public:
    // The mean Earth-Moon distance in astronomical units.
    static constexpr float kReferenceDistance = 0.0025695485f;
    // Earth radii to astronomical units.
    static constexpr double kEarthRadiusInAU = 4.25875044705683e-05;

    // Registers with the effect library over the main storage.
    CMoon();
    // Releases the handles, then leaves the library.
    ~CMoon() override;

    void BindTuning(TuningControl& tuning) override;
    void FindObject(Scene& scene, TuningControl& tuning) override;
    void UpdateOrientation(double dJulianDay, const D3DXVECTOR3& vDirection) override;
    void UpdatePosition(double dJulianDay, double dSunLongitude, double dSunDistance, double dObliquity) override;
    // The place seen from the site (SkySite) on the day, on the J2000.0
    // equator and equinox of the star catalogue: right ascension and
    // declination in radians, distance in astronomical units.
    void GetEquatorialPosition(double dJulianDay, double dSunLongitude, double dSunDistance, double dObliquity,
                               double& dRightAscension, double& dDeclination, double& dDistance) override;
    // The place seen from the Earth's centre, from the elements of the last
    // update: radians and Earth radii.
    void GetGeocentricPosition(double dObliquity, double& dRightAscension, double& dDeclination,
                               double& dEarthRadii) const;
    std::string GetName() const override { return "Moon"; }

    // The main perturbations, with the Sun's mean anomaly and argument of
    // perihelion (radians), after the orbit is solved.
    void ApplyPerturbations(double dSunMeanAnomaly, double dSunPerihelion);

    void OnEffectUpdate(std::shared_ptr<Effect> pEffect) override;

    // Where the light variables are looked up: the technique handed in here
    // when there is one, else that of the scene object's first material.
    void SetLightTechnique(Technique* pTechnique) { m_pLightTechnique = pTechnique; }
    Technique* GetLightTechnique() const;
    bool HasLightVariables() const { return m_pLightParams && m_pAmbient && m_pIntensity && m_pSunwardColour; }

    // Degrees, written by the Sun object every frame.
    double m_dNode = 0.0;

    float m_fLightPower = 0.0f;
    float m_fAmbientRed = 0.0f;
    float m_fAmbientGreen = 0.0f;
    float m_fAmbientBlue = 0.0f;
    float m_fLightIntensity = 0.0f;

private:
    // Looks the three variables up in the light technique; returns whether
    // all three were found, logging each missing one when asked.
    bool LookUpVariables(bool bLog);
    void SetLightValues(const D3DXVECTOR3& vLight);

    Technique* m_pLightTechnique = nullptr; // not owned
    EffectVariablePtr m_pLightParams;
    EffectVariablePtr m_pAmbient;
    EffectVariablePtr m_pIntensity;
    // The direction toward the Sun packed as a colour (each component x 0.5
    // + 0.5), for the texture stages that light the Moon without shaders.
    EffectVariablePtr m_pSunwardColour;
};
