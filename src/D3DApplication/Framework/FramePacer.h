// The frame-rate limiter's bookkeeping, apart from any clock: frames are due
// on a fixed grid of slots one interval apart, so a frame that ran late does
// not push the frames after it. A late frame leaves the next one less time;
// lateness leaves a debt that quick frames after it pay back by being shown
// at once, so that slow frames cost no slot while the frames around them fit
// on average: a run of slow frames (a view that costs more for a second or
// two) is made up by the quick ones after it. One stall (a paused run, a
// moved window) is not: after it the debt is cut to a couple of slots, so no
// burst of frames follows.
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
    // Gives up the debt run up to dNow, a frame having just been shown: the
    // next is due one interval on. The slow frames of the start (the fade-in,
    // the first uses of each shader) are then not paid back by a burst as the
    // scene comes in.
    void ForgiveDebt(double dNow, double dInterval);

    // How far, in slots, the next frame's due time may lie in the past: the
    // debt that quick frames may still pay back. Frames that each came late
    // build up to the longer bound (half a second at 25 fps); a frame shown
    // more than kStallSlots after the one before it is a stall, after which
    // the shorter bound holds.
    static const int kSlotsOfDebt = 12;
    static const int kSlotsOfDebtAfterStall = 2;
    static const int kStallSlots = 3;

private:
    bool m_bStarted = false;
    double m_dNextDue = 0.0;
    double m_dLastShown = 0.0;
};
