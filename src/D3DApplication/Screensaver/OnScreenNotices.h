// Short texts that fade in, stay and fade out over the frame (the key help
// uses them): each has its own start, duration, place, colour and scale,
// and is drawn with a black shadow into the frame's text batch.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <d3dx9math.h>

class CachedText;
class CLocalTimer;

struct OnScreenNotice
{
    std::string text;
    float start;    // clock seconds at which it becomes visible
    float duration; // seconds from start to disappearance
    float x, y;     // where the shadow goes; the text sits up-left of it
    D3DXCOLOR colour;
    float scale;
    int alpha; // 0 to 255, as last drawn
};

class OnScreenNotices
{
public:
    OnScreenNotices();
    ~OnScreenNotices();
    OnScreenNotices(const OnScreenNotices&) = delete;
    OnScreenNotices& operator=(const OnScreenNotices&) = delete;

    float GetTime() const;

    float m_fFadeInTime;
    float m_fFadeOutTime;
    // How far the text sits up and left of its shadow, in pixels; the frame
    // sets them before every drawing.
    float m_fShadowOffsetX;
    float m_fShadowOffsetY;
    std::unique_ptr<CLocalTimer> m_pClock;
    std::vector<OnScreenNotice> m_Notices;
};

// The process-wide notices, made on first use.
OnScreenNotices& GetOnScreenNotices();

// A notice that shows from delay seconds from now, for duration seconds.
void AddOnScreenNotice(const std::string& text, float x, float y, const D3DXCOLOR& colour, float scale, float delay,
                       float duration);

// Drops the notices that have run out and adds the visible ones, shadow
// first, to the batch.
void DrawOnScreenNotices(CachedText& textBatch);
