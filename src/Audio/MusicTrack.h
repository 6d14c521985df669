// One piece of music of the music player, bound at creation to one of four
// back-ends: a static sound buffer, an Ogg stream, a DirectShow graph or a
// stream of the optional audio library. The operations are virtual so that
// the player's command queue can be driven by scripted tracks in tests.
#pragma once

#include <windows.h>

class SoundObject;
class DirectShowObject;
class COggStream;

class CMusicTrack
{
public:
    // No back-end, range 0..100 at 100, library mute off.
    CMusicTrack();
    // Closes whatever back-end is set.
    virtual ~CMusicTrack();
    CMusicTrack(const CMusicTrack&) = delete;
    CMusicTrack& operator=(const CMusicTrack&) = delete;

    virtual void Start(bool bLoop);
    virtual void Stop();
    virtual bool IsPlaying();
    // Percent, mapped into the track's range first.
    virtual void SetVolume(int nPercent);
    // Mute keeps the volume to give back on unmute.
    virtual void ToggleMute();
    // Seconds; 0 when the back-end cannot tell.
    virtual float GetPosition();
    virtual float GetDuration();
    // Stops and releases the back-end.
    virtual void Close();

    // Maps a percentage into the range minimum..maximum (truncating, in single
    // precision) unless the range is exactly 0..100.
    static int MapVolume(int nPercent, int nMinimum, int nMaximum);

    SoundObject* m_pSoundObject;           // kind 0
    DirectShowObject* m_pDirectShowObject; // kind 2
    COggStream* m_pOggStream;              // kind 1
    DWORD m_hLibraryStream;                // the audio library's stream, 0 = none
    int m_nLibraryVolume;                  // 0..10000, kept while the library stream is muted
    bool m_bLibraryMuted;
    int m_nMinVolume;
    int m_nMaxVolume;
    int m_nVolume; // after mapping

private:
    // The library's one volume is muted once for all its tracks: how many
    // tracks are muted, and the volume kept for when the last unmutes.
    static int s_nLibraryMutedTracks;
    static int s_nLibraryVolume;
};
