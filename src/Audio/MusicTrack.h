// One piece of music of the music player, bound when opened to one of four
// back-ends: a static sound buffer, an Ogg stream, a DirectShow graph or a
// stream of the optional audio library. A track keeps what it plays, so that
// a playlist's track can be opened when it is about to play and closed after
// it, and keeps its volume and mute for the back-end it opens next. The
// operations are virtual so that the player's command queue can be driven by
// scripted tracks in tests.
#pragma once

#include <string>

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

    // What the track plays: the resource wResourceId, or the resource or
    // file strName, as kind nKind (0 WAVE in a static buffer, 1 Ogg stream,
    // 2 DirectShow).
    void Describe(const std::string& strName, WORD wResourceId, int nKind);
    // Builds the back-end, through the audio library first when it is
    // usable; false, with nothing built, when none could be set up (the
    // reason is then in GetOpenFailure). The volume and mute given to the
    // track so far reach the new back-end.
    virtual bool Open(bool bUseLibrary);
    virtual bool IsOpen() const;
    const std::string& GetName() const { return m_strName; }
    // Why the last Open failed, in words for the log.
    const std::string& GetOpenFailure() const { return m_strOpenFailure; }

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
    // A playlist's track: opened when about to play and closed after it.
    bool m_bOpenWhenPlayed;
    // Failed to open when about to play: left out for the rest of the run.
    bool m_bUnplayable;

private:
    void SetBackEndVolume(int nVolume);
    void ToggleBackEndMute();
    bool OpenBackEnd(bool bUseLibrary);
    // After a failed OpenBackEnd, while what it built is still there.
    std::string WhyNotOpened() const;

    std::string m_strName;
    WORD m_wResourceId;
    int m_nKind;
    bool m_bVolumeGiven; // a volume to hand to the next back-end
    bool m_bMuted;       // every ToggleMute flips it, open or not
    std::string m_strOpenFailure;

    // The library's one volume is muted once for all its tracks: how many
    // tracks are muted, and the volume kept for when the last unmutes.
    static int s_nLibraryMutedTracks;
    static int s_nLibraryVolume;
};
