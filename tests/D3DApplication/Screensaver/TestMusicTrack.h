// A music track without a back-end that keeps what the application does to
// it: its volume and its mute switch.
#pragma once

#include "Audio/MusicTrack.h"

class TestMusicTrack : public CMusicTrack
{
public:
    void SetVolume(int nPercent) override { m_nVolume = nPercent; }
    void ToggleMute() override { m_bMuted = !m_bMuted; }
    bool m_bMuted = false;
};
