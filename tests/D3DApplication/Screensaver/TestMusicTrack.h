// A music track without a back-end that keeps what the application does to
// it: its volume, its mute switch, and whether it was started.
#pragma once

#include "Audio/MusicTrack.h"

class TestMusicTrack : public CMusicTrack
{
public:
    void Start(bool /*bLoop*/) override { m_bPlaying = true; }
    void Stop() override { m_bPlaying = false; }
    bool IsPlaying() override { return m_bPlaying; }
    void SetVolume(int nPercent) override { m_nVolume = nPercent; }
    void ToggleMute() override { m_bMuted = !m_bMuted; }
    bool m_bMuted = false;
    bool m_bPlaying = false;
};
