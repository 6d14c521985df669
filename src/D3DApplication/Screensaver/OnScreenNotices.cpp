/*
 * Keeps timed texts in one process-wide list and draws them with a fade at both ends.
 * AddOnScreenNotice stamps a notice with a start on the shared clock; each DrawOnScreenNotices
 * first removes notices that have run out, then works out the alpha of the visible ones and adds
 * two copies of each to the batch. The list has no lock, so adding and drawing must not overlap on
 * different threads.
 */
#include "D3DApplication/Screensaver/OnScreenNotices.h"

#include "Graphics/CachedText.h"
#include "Utils/Timer.h"

namespace
{
const float kFadeSeconds = 0.25f;
const float kInitialShadowOffsetX = 0.8f;
const float kInitialShadowOffsetY = 0.9f;
} // namespace

OnScreenNotices::OnScreenNotices()
    : m_fFadeInTime(kFadeSeconds), m_fFadeOutTime(kFadeSeconds), m_fShadowOffsetX(kInitialShadowOffsetX),
      m_fShadowOffsetY(kInitialShadowOffsetY), m_pClock(new CLocalTimer(1.0f, 0.0, GetGlobalTimer()))
{
}

// Defined here because unique_ptr needs the complete CLocalTimer to delete it, and the header only
// declares that class.
OnScreenNotices::~OnScreenNotices() = default;

float OnScreenNotices::GetTime() const
{
    return static_cast<float>(m_pClock->GetTime());
}

OnScreenNotices& GetOnScreenNotices()
{
    // Never deleted, so the notices stay valid while other static objects are destroyed at exit.
    static OnScreenNotices* s_pNotices = new OnScreenNotices();
    return *s_pNotices;
}

void AddOnScreenNotice(const std::string& text, float x, float y, const D3DXCOLOR& colour, float scale, float delay,
                       float duration)
{
    OnScreenNotices& notices = GetOnScreenNotices();
    OnScreenNotice notice = {text, notices.GetTime() + delay, duration, x, y, colour, scale, 0};
    notices.m_Notices.push_back(notice);
}

void DrawOnScreenNotices(CachedText& textBatch)
{
    OnScreenNotices& notices = GetOnScreenNotices();
    const float now = notices.GetTime();

    // The index moves on after an erase too, so the notice that slid into
    // the gap waits for the next frame.
    for (size_t i = 0; i < notices.m_Notices.size(); ++i)
    {
        const OnScreenNotice& notice = notices.m_Notices[i];
        if (notice.duration < now - notice.start)
            notices.m_Notices.erase(notices.m_Notices.begin() + static_cast<std::ptrdiff_t>(i));
    }

    for (OnScreenNotice& notice : notices.m_Notices)
    {
        const float elapsed = now - notice.start;
        // Skips notices whose delay is still running (elapsed is negative) and any expired one
        // that the loop above passed over.
        if (!(elapsed > 0.0f && elapsed < notice.duration))
            continue;
        float alpha = notice.colour.a;
        if (elapsed < notices.m_fFadeInTime)
            alpha = elapsed / notices.m_fFadeInTime * alpha;
        // With a duration of 2, a fade of 0.25 and elapsed at 1.9, alpha is scaled by 0.4. In a
        // notice shorter than both fades the two factors multiply: duration 0.4 at 0.2 gives 0.8 *
        // 0.8 = 0.64. A fade time of 0 never reaches its division.
        if (elapsed > notice.duration - notices.m_fFadeOutTime)
            alpha = alpha * (notice.duration - elapsed) / notices.m_fFadeOutTime;
        notice.alpha = static_cast<int>(alpha * 255.0f);

        textBatch.AddText(notice.text, notice.x, notice.y, D3DXCOLOR(0.0f, 0.0f, 0.0f, alpha), notice.scale);
        D3DXCOLOR colour = notice.colour;
        colour.a = alpha;
        textBatch.AddText(notice.text, notice.x - notices.m_fShadowOffsetX, notice.y - notices.m_fShadowOffsetY,
                          colour, notice.scale);
    }
}
