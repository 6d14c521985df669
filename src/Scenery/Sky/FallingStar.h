// The falling star: now and then a shooting star crosses the sky. The scene
// holds a small rig of dummies: "Dummy_FallingStar_center01" turns the rig to
// a random compass direction, "Dummy_FallingStar01" below it is tilted by a
// random angle and then swung about its own X axis, carrying the star
// ("FallingStar01", drawn by the sky-layer pass while it is visible). A
// countdown decides when the next star starts; the swing angle decides when
// it ends.
#pragma once

#include <memory>

#include <d3dx9math.h>

#include "Scene/RotationModifier.h"
#include "Utils/Timer.h"

class Object;
class Scene;
class TuningControl;

class FallingStar
{
public:
    // A star flies until its swing has turned this far (radians, 120 degrees).
    static constexpr float kEndAngle = 2.0943952f;

    // The countdown and the swing run on the global frame timer, or on the
    // one given (tests).
    explicit FallingStar(CTimer* pGlobalTimer = nullptr);
    ~FallingStar();
    FallingStar(const FallingStar&) = delete;
    FallingStar& operator=(const FallingStar&) = delete;

    // Finds the rig, binds the "FallingStar." keys, hides the star and starts
    // the first wait. Without the swing dummy nothing is set up and Update
    // does nothing.
    void Init(Scene& scene, TuningControl& tuning);
    // Once per frame, after the object tree's update: ends a star whose swing
    // passed the end angle, or starts one when the wait is over.
    void Update();

    bool IsFlying() const { return m_bFlying; }
    Object* GetSwingDummy() const { return m_pSwingDummy; }
    Object* GetCentreDummy() const { return m_pCentreDummy; }
    CRotationModifier* GetSwingModifier() const { return m_pSwing.get(); }
    // Seconds left before the next star (below 0 while one flies).
    double GetCountdown() { return m_Countdown.GetTime(); }
    float GetTimeMin() const { return m_fTimeMin; }
    float GetTimeMax() const { return m_fTimeMax; }
    float GetTiltMin() const { return m_fTiltMin; }
    float GetTiltMax() const { return m_fTiltMax; }

private:
    // a + rand() / 32767 x (b - a).
    static float RandomIn(float a, float b);
    void StartWait();

    CTimer* m_pGlobalTimer; // not owned; null for the global frame timer
    Object* m_pSwingDummy;  // not owned
    Object* m_pCentreDummy; // not owned
    D3DXMATRIX m_CentreMatrix;
    std::unique_ptr<CRotationModifier> m_pSwing;
    CLocalTimer m_Countdown;
    bool m_bFlying;
    float m_fTimeMin;
    float m_fTimeMax;
    float m_fTiltMin;
    float m_fTiltMax;
};
