// Spins an object about one axis at a tunable speed. The angle comes from
// a local timer whose speed is the rotation speed (radians a second), so a
// speed change never makes the object jump, and a stopped modifier resumes
// from the angle where it stood. Each modifier starts at a random phase.
#pragma once

#include "Scene/ObjectModifier.h"
#include "Utils/Timers/LocalTimer.h"

class CRotationModifier : public ObjectModifier
{
public:
    enum Axis
    {
        kAxisX = 0,
        kAxisY = 1,
        kAxisZ = 2,
    };
    enum Mode
    {
        kOwnFrame = 0,     // world = R x world
        kWorldAxes = 1,    // world = world x R, about the world origin
        kParentAxes = 2,   // world = local x R x parent's world
    };

    CRotationModifier();
    virtual ~CRotationModifier() = default;

    // Radians a second; a magnitude below float precision stops the turn
    // (the object shows its plain placement) until a speed is set again.
    void SetSpeed(float fSpeed);
    void Apply(Object* pObject) override;
    // The angle starts again from 0.
    void ResetTime();
    // The angle of the last Apply.
    float GetAngle() const { return static_cast<float>(m_dAngle); }

    CLocalTimer m_Timer;
    float m_fSpeed;
    double m_dAngle;
    // An axis outside 0-2 or an unknown mode leaves the world matrix as it is.
    int m_nAxis;
    int m_nMode;
    bool m_bStopped;
};
