// The Moon: its geocentric orbit with the main lunar perturbations and the
// parallax of an observer on the equator, its scene object sized by its
// distance and turned so that its +Y faces the viewer with X and Z along
// the ecliptic, and the light of its "Moon" effect: the direction sunlight
// travels, the ambient floor and the intensity.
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
    void UpdateOrientation(const D3DXVECTOR3& vDirection) override;
    void UpdatePosition(double dSunLongitude, double dSunDistance, double dObliquity) override;
    void GetEquatorialPosition(double dSunLongitude, double dSunDistance, double dObliquity,
                               double& dRightAscension, double& dDeclination, double& dDistance) override;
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
