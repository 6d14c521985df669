/*
 * Finds the largest centred part of a source picture that has the target's aspect ratio, cutting
 * either the sides or the top and bottom.
 */
#include "D3DApplication/Framework/MonitorCopyRect.h"

RECT CenteredSourceRect(UINT nSourceWidth, UINT nSourceHeight, UINT nTargetWidth, UINT nTargetHeight)
{
    const float W = static_cast<float>(nSourceWidth);
    const float H = static_cast<float>(nSourceHeight);
    const float w = static_cast<float>(nTargetWidth);
    const float h = static_cast<float>(nTargetHeight);
    RECT rc = {0, 0, static_cast<LONG>(nSourceWidth), static_cast<LONG>(nSourceHeight)};
    if (nTargetWidth == 0 || nTargetHeight == 0)
        return rc;

    // Width to keep at full height: 1920x1080 shown on 1024x768 gives 1440, so columns 240 to 1680
    // remain.
    const float cw = H * w / h;
    if (cw < W)
    {
        const float x = (W - cw) / 2.0f;
        rc.left = static_cast<LONG>(x);
        rc.right = static_cast<LONG>(x + cw);
    }
    else
    {
        const float ch = W * h / w;
        const float y = (H - ch) / 2.0f;
        rc.top = static_cast<LONG>(y);
        rc.bottom = static_cast<LONG>(y + ch);
    }
    return rc;
}
