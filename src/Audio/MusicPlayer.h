// The player's music: the built-in track looping for the whole run, or the
// user's playlist played track after track, wrapping to the first. It is
// driven by a queue of small commands that Update works off once per frame
// on the main thread; waiting for a track's end and the fades are states of
// that queue. Files: MusicPlayer.cpp (queue, commands, tracks),
// MusicTrack.* (the back-ends), AudioLibrary.* (the optional library).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <windows.h>

#include "Audio/MusicTrack.h"
#include "Utils/Timers/AdjustableLocalTimer.h"

class CTimer;

class CMusicPlayer
{
public:
    // Command codes; a command's code is the player's state while it lasts.
    enum
    {
        CMD_STOP = 0,
        CMD_START_ONCE = 1,
        CMD_START_LOOPED = 2,
        CMD_UNUSED = 3,
        CMD_LOW_VOLUME = 4,
        CMD_HIGH_VOLUME = 5,
        CMD_FADE_OUT = 6,
        CMD_FADE_IN = 7,
        CMD_NEXT_TRACK = 8,
        CMD_WAIT_FOR_END = 9,
        CMD_WAIT_FOR_FADE_OUT_TIME = 10,
        CMD_IDLE = 11 // also the barrier's code
    };

    // A playlist in which no track would start is tried again after this
    // many seconds of the clock, not on every frame.
    static constexpr double kRetrySeconds = 10.0;

    // Binds the optional audio library from the program's folder; the fades
    // and the retry pause run on the process-wide timer.
    CMusicPlayer();
    // For tests: the clock (null: the process-wide timer) and the folder the
    // library is loaded from (empty: the program's folder).
    CMusicPlayer(CTimer* pClock, const std::string& strLibraryFolder);
    // Stops, closes and frees every track, then the library when it was used.
    ~CMusicPlayer();
    CMusicPlayer(const CMusicPlayer&) = delete;
    CMusicPlayer& operator=(const CMusicPlayer&) = delete;

    // Adds a track of the kind (0 WAVE in a static buffer, 1 Ogg stream,
    // 2 DirectShow) from the resource wResourceId, or the resource or file
    // strName; tried through the audio library first when it is usable.
    // False, with nothing added, when no back-end could be set up.
    bool AddTrack(const std::string& strName, WORD wResourceId, int nKind, int nMinVolume, int nMaxVolume);
    // Adds a track that opens when it is about to play and closes when it
    // has stopped (the user's playlist, which may name thousands of files);
    // an entry that cannot be opened then is logged and passed over.
    void AddTrackOpenedWhenPlayed(const std::string& strName, WORD wResourceId, int nKind, int nMinVolume,
                                  int nMaxVolume);
    // Appends a track made elsewhere (tests' scripted tracks), silent.
    void AppendTrack(CMusicTrack* pTrack, int nMinVolume = 0, int nMaxVolume = 100);

    // Queues the commands that start the current track (the first the first
    // time) and works them at once.
    void Play(bool bLoop, bool bFade);
    // Stops the playing track, but only while waiting for its end.
    void Stop();
    // Once per frame: the queue, the waits and the fades.
    void Update();
    // The high volume; applied at once to the playing track.
    void SetVolume(int nPercent);
    // Flips the mute of every track.
    void ToggleMute();

    int GetState() const { return m_nState; }
    size_t GetTrackCount() const { return m_Tracks.size(); }
    CMusicTrack* GetTrack(size_t nIndex) const { return nIndex < m_Tracks.size() ? m_Tracks[nIndex] : nullptr; }
    int GetCurrentTrack() const { return m_nCurrentTrack; }
    int GetPlayingTrack() const { return m_nPlayingTrack; }
    int GetHighVolume() const { return m_nHighVolume; }
    bool IsLibraryUsable() const { return m_bLibraryUsable; }
    // The queued codes, front first.
    std::vector<int> GetQueuedCommands() const;

private:
    void Init(CTimer* pClock, const std::string& strLibraryFolder);
    // A barrier drops everything queued before it, up to an earlier barrier.
    void Push(int nCode, bool bBarrier);
    // The barrier and the commands that start the current track by the
    // stored loop and fade flags.
    void QueueProgram();
    void Take();
    void Execute();
    CMusicTrack* PlayingTrack() const;
    // The next index, wrapping, with the pause after a round in which no
    // track started.
    void AdvanceCurrentTrack();
    // Opens a playlist's track for its start; false when it cannot play.
    bool OpenForPlay(CMusicTrack* pTrack);
    // Whether the retry pause holds the player back.
    bool Waiting();

    HMODULE m_hLibrary;
    bool m_bLibraryUsable;
    std::vector<std::pair<int, int>> m_Queue; // code, barrier mark
    bool m_bFlush;
    int m_nState;
    std::vector<CMusicTrack*> m_Tracks;
    int m_nCurrentTrack;
    int m_nPlayingTrack;
    bool m_bLoop;
    bool m_bFade;
    CTimer* m_pClock;
    CAdjustableLocalTimer m_FadeInTimer;
    CAdjustableLocalTimer m_FadeOutTimer;
    float m_fFadeInTime;
    float m_fFadeOutTime;
    int m_nHighVolume;
    int m_nLowVolume;
    // Whether a track of the current round through the list started; a
    // round in which none did ends in the retry pause.
    bool m_bRoundStarted;
    bool m_bRetryLogged;
    double m_dRetryAt; // clock time; < 0 when not waiting
};
