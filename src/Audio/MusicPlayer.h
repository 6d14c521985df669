// Stand-in for the audio engine's music player: it keeps its tracks, volume and mute and plays nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMusicTrack
{
public:
    explicit CMusicTrack(const std::string& strName);

    // Percent of the track's volume range.
    void SetVolume(int nPercent);
    // Mutes, remembering the volume, or restores it.
    void ToggleMute();

    std::string m_strName;
    int m_nVolume;
    bool m_bMuted;
    int m_nVolumeBeforeMute;
};

class CMusicPlayer
{
public:
    CMusicPlayer();
    // Stops, closes and frees every track.
    ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    // A built-in track or a file of the user's playlist.
    void AddTrack(const std::string& strName);
    void Stop();
    // Toggles the mute of every track.
    void ToggleMute();

    int32_t m_nMasterVolume;
    // -1 when no track is current.
    int m_nCurrentTrack;
    std::vector<std::unique_ptr<CMusicTrack>> m_Tracks;
    bool m_bPlaying;
};
