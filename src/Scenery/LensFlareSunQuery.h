// The count of the sun's pixels that tells the lens flares whether the sun is
// hidden, read a frame late. Each frame reads the count its last frame asked
// for, without waiting, and asks a new one once that has answered; while a
// count is still out, the last answer stands. Asking for an answer in the
// frame that drew the count makes the renderer finish everything drawn so far
// there and then: a software renderer stalls the whole frame on it. A frame
// later the answer is ready, and the flares' fade hides a frame of lag.
//
// The very first count is waited for, a bounded time, in its own frame: the
// fade starts at the first answer, so a sun behind a mountain at the start
// must not flash its flares. Until any answer the sun counts as seen.
#pragma once

#include <functional>

#include <d3d9.h>

#include "Graphics/DeviceObject.h"

class LensFlareSunQuery : public CDeviceObject
{
public:
    LensFlareSunQuery();
    ~LensFlareSunQuery() override;

    // One frame. fnCreate makes a fresh occlusion query (none when it
    // cannot); fnDrawCounted draws what the query counts. bVisible gets the
    // last answer: some pixel counted. False when no query could be made.
    bool Step(const std::function<IDirect3DQuery9*()>& fnCreate, const std::function<void()>& fnDrawCounted,
              bool& bVisible);

    // A lost device loses the count that is out: it is asked again.
    void OnLostDevice() override;

    bool IsCountOut() const { return m_pOut != nullptr; }
    bool HasAnswered() const { return m_bAnswered; }

    // How long a frame waits for the count of the frame before (ms): 0 reads
    // it only if it is there. Tests that judge each frame by the count of
    // the one before set a bound.
    DWORD m_dwWaitMs;
    // How long the first count is waited for (ms): long enough for a slow
    // first frame, short enough that a query that never answers does not
    // stop the player.
    DWORD m_dwFirstWaitMs;

private:
    // Takes the answer of the count that is out, waiting up to the time.
    void TakeAnswer(DWORD dwWaitMs);

    IDirect3DQuery9* m_pOut; // owned
    bool m_bAnswered;
    bool m_bFirstWaitDone;
    bool m_bLastVisible;
};
