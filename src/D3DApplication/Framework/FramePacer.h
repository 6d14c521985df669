// The frame-rate limiter's bookkeeping, apart from any clock: frames are due
// on a fixed grid of slots one interval apart, so a frame that ran late does
// not push the frames after it. A late frame leaves the next one less time;
// a frame later than a whole slot leaves a debt that quick frames after it
// pay back by being shown at once, up to a bound, so that one slow frame
// costs no slot while the frames around it fit on average, and a long stall
// (a paused run, a moved window) is not followed by a burst of frames.
#pragma once

class CFramePacer
{
public:
    // Whether the frame finished at dNow (seconds of any steady clock) may be
    // shown now. When it may, its slot is taken and the next slot booked.
    // The first call starts the grid: a frame is due one interval later.
    bool IsDue(double dNow, double dInterval);
    // Seconds from dNow until the next frame is due (0 when it is due).
    double SecondsUntilDue(double dNow) const;
    // The next call to IsDue starts the grid again.
    void Restart() { m_bStarted = false; }

    // How far, in slots, the next frame's due time may lie in the past: the
    // debt that quick frames may still pay back.
    static const int kSlotsOfDebt = 2;

private:
    bool m_bStarted = false;
    double m_dNextDue = 0.0;
};
