// How visible the lens flares are from frame to frame: when the sun comes out
// they fade in over the show time, when it is hidden they fade out over the
// hide time, and a change half-way through goes on from the level reached.
#pragma once

#include "Utils/Timers/LocalTimer.h"

class LensFlareFade
{
public:
    // No global timer means the frame timer.
    explicit LensFlareFade(CTimer* pGlobalTimer = nullptr);

    // The visibility (0 to 1) for this frame, given whether the sun is seen.
    float Update(bool bSunVisible);

    void SetTimes(float fHideTime, float fShowTime)
    {
        m_fHideTime = fHideTime;
        m_fShowTime = fShowTime;
    }

    float m_fHideTime;
    float m_fShowTime;
    CLocalTimer m_Timer;
    bool m_bFirstFrame;
    bool m_bFadingOut;
    bool m_bFadingIn;
    float m_fVisibility;
};
