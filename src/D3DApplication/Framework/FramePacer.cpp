#include "D3DApplication/Framework/FramePacer.h"

bool CFramePacer::IsDue(double dNow, double dInterval)
{
    if (!m_bStarted)
    {
        m_bStarted = true;
        m_dNextDue = dNow + dInterval;
        m_dLastShown = dNow;
        return false;
    }
    if (dNow < m_dNextDue)
        return false;
    m_dNextDue += dInterval;
    // Behind by more than the debt allowed: the slots before it are given up,
    // and the frames after this one come at most that much early.
    const bool bStall = dNow - m_dLastShown > kStallSlots * dInterval;
    const double dEarliest = dNow - (bStall ? kSlotsOfDebtAfterStall : kSlotsOfDebt) * dInterval;
    if (m_dNextDue < dEarliest)
        m_dNextDue = dEarliest;
    m_dLastShown = dNow;
    return true;
}

double CFramePacer::SecondsUntilDue(double dNow) const
{
    if (!m_bStarted || dNow >= m_dNextDue)
        return 0.0;
    return m_dNextDue - dNow;
}

void CFramePacer::ForgiveDebt(double dNow, double dInterval)
{
    if (m_bStarted && m_dNextDue < dNow)
        m_dNextDue = dNow + dInterval;
}
