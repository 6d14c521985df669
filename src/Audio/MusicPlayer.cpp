// Stand-in for the audio engine's music player: it keeps its tracks, volume and mute and plays nothing.
#include "Audio/MusicPlayer.h"

CMusicTrack::CMusicTrack(const std::string& strName)
    : m_strName(strName), m_nVolume(100), m_bMuted(false), m_nVolumeBeforeMute(100)
{
}

void CMusicTrack::SetVolume(int nPercent)
{
    m_nVolume = nPercent;
}

void CMusicTrack::ToggleMute()
{
    if (m_bMuted)
    {
        m_nVolume = m_nVolumeBeforeMute;
        m_bMuted = false;
    }
    else
    {
        m_nVolumeBeforeMute = m_nVolume;
        m_nVolume = 0;
        m_bMuted = true;
    }
}

CMusicPlayer::CMusicPlayer() : m_nMasterVolume(100), m_nCurrentTrack(-1), m_bPlaying(false) {}

CMusicPlayer::~CMusicPlayer()
{
    Stop();
    m_Tracks.clear();
}

void CMusicPlayer::AddTrack(const std::string& strName)
{
    m_Tracks.emplace_back(new CMusicTrack(strName));
}

void CMusicPlayer::Stop()
{
    m_bPlaying = false;
}

void CMusicPlayer::ToggleMute()
{
    for (auto& pTrack : m_Tracks)
        pTrack->ToggleMute();
}
