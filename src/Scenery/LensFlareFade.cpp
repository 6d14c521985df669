// The lens flares' fade in and out.
#include "Scenery/LensFlareFade.h"

LensFlareFade::LensFlareFade(CTimer* pGlobalTimer)
    : m_fHideTime(1.0f), m_fShowTime(1.0f), m_Timer(1.0f, 0.0, pGlobalTimer), m_bFirstFrame(true),
      m_bFadingOut(false), m_bFadingIn(false), m_fVisibility(1.0f)
{
}

// The timer holds the time within the running fade, and at most one of the two fading flags is
// set. A frame that starts or turns a fade only sets flags and timer and returns the old level;
// the level moves from the next call on.
float LensFlareFade::Update(bool bSunVisible)
{
    if (m_bFirstFrame)
    {
        // Start fully shown or fully hidden, as the sun is now.
        if (bSunVisible)
            m_Timer.SetTime(m_fShowTime);
        else
        {
            // The timer is put at the end of the fade, so the formulas below give the settled
            // level at once: 1 when shown, 0 when hidden.
            m_Timer.SetTime(m_fHideTime);
            m_fVisibility = 0.0f;
        }
        m_bFirstFrame = false;
    }
    const float t = static_cast<float>(m_Timer.GetTime());
    if (bSunVisible)
    {
        if (m_bFadingOut)
        {
            // Turn round from the level reached.
            m_bFadingOut = false;
            m_bFadingIn = true;
            // Picks the show time that has the same level. With hide time 2 and show time 1, t =
            // 0.5 means level 0.75; the timer goes to 0.75, and 0.75 / 1 is again 0.75.
            m_Timer.SetTime(m_fHideTime > 0.0f ? (1.0f - t / m_fHideTime) * m_fShowTime : 0.0f);
        }
        else if (m_bFadingIn || m_fVisibility >= 0.01f)
        {
            // A show time of 0 skips the division and jumps to full visibility.
            if (m_fShowTime > 0.0f && t <= m_fShowTime)
                m_fVisibility = t / m_fShowTime;
            else
            {
                m_fVisibility = 1.0f;
                m_bFadingIn = false;
            }
        }
        else
        {
            m_bFadingIn = true;
            m_Timer.SetTime(0.0f);
        }
    }
    else
    {
        if (m_bFadingIn)
        {
            m_bFadingIn = false;
            m_bFadingOut = true;
            // The mirror case: with show time 1 and hide time 2, t = 0.25 is level 0.25; the timer
            // goes to 1.5, and 1 - 1.5 / 2 is 0.25.
            m_Timer.SetTime(m_fShowTime > 0.0f ? (1.0f - t / m_fShowTime) * m_fHideTime : 0.0f);
        }
        else if (m_bFadingOut || m_fVisibility <= 0.01f)
        {
            if (m_fHideTime > 0.0f && t <= m_fHideTime)
                m_fVisibility = 1.0f - t / m_fHideTime;
            else
            {
                m_fVisibility = 0.0f;
                m_bFadingOut = false;
            }
        }
        else
        {
            m_bFadingOut = true;
            m_Timer.SetTime(0.0f);
        }
    }
    return m_fVisibility;
}
