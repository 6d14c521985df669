// Any file that DirectShow can render (the user's MP3, WMA, WAVE ...), played
// by a filter graph, with a worker thread that rewinds at the end of the file
// and either plays on (looping) or stops and parks.
#pragma once

#include <atomic>
#include <string>

#include <windows.h>
#include <control.h>
#include <strmif.h>

#include "Audio/Thread.h"
#include "Audio/VolumeMute.h"

class DirectShowObject : public CThreadImpl<DirectShowObject>
{
public:
    enum
    {
        STATE_NOT_OPENED = 0,
        STATE_STOPPED = 1,
        STATE_PLAYING = 2
    };

    // Worker suspended, no graph.
    DirectShowObject();
    // As Close.
    ~DirectShowObject() override;

    // Builds the graph for the file (ANSI path, at most 260 characters).
    bool Open(const char* pszPath);
    // Runs the graph (stopping it first when it plays) and lets the worker
    // watch for the end.
    void Play(bool bLoop);
    // Stops and rewinds; true at once when already stopped.
    bool Stop();
    bool Rewind();
    bool SetVolume(int nPercent);
    int GetVolume();
    // Mute remembers the volume and silences; unmute gives it back.
    void ToggleMute();
    // Stops, ends the worker, releases the graph.
    void Close();

    int GetState() const { return m_nState; }
    // Why the last Open failed; S_OK after one that worked.
    HRESULT GetOpenResult() const { return m_hrOpen; }
    // Seconds into the file and its length; 0 when unknown.
    double GetPosition();
    double GetDuration();

    // The worker's loop.
    DWORD Run();

protected:
    // For tests: a graph of the test's own in place of one built by Open
    // (the object takes a reference to each; null parts stay missing).
    void AttachGraph(const char* pszPath, IMediaControl* pControl, IMediaEvent* pEvent);

private:
    // The graph's events since the last look: whether the file completed,
    // and the error when the graph gave up (S_OK when it did not).
    void ReadGraphEvents(bool* pbComplete, HRESULT* phrAbort);
    // Worker: waits while the track is stopped; false when asked to end.
    bool ParkUntilPlaying();
    // Worker: the file is over: the graph stopped and rewound, state stopped.
    void EndPlayback();

    IGraphBuilder* m_pGraphBuilder;
    IMediaControl* m_pMediaControl;
    IMediaPosition* m_pMediaPosition;
    IMediaEvent* m_pMediaEvent;
    IBasicAudio* m_pBasicAudio;
    CVolumeMute m_Mute;
    std::atomic<bool> m_bLoop;
    std::atomic<int> m_nState;
    HANDLE m_hParkRequest; // set by Stop: the worker parks when it sees it
    std::string m_strPath;  // for the log
    HRESULT m_hrOpen;
};
