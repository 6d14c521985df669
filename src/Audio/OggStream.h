// Long Ogg music decoded block by block into a DirectSoundStream ring by a
// worker thread. One re-entrant lock guards the reader, the ring and the
// state; the ring's watcher takes it too.
#pragma once

#include <atomic>

#include <windows.h>

#include "Audio/Thread.h"

class COggSoundRead;
class CSoundRead;
class DirectSoundStream;

class COggStream : public CThreadImpl<COggStream>
{
public:
    enum
    {
        STATE_NOT_INITIALISED = 0,
        STATE_STOPPED = 1,
        STATE_PLAYING_ONCE = 2,
        STATE_DRAINING = 3, // the data has ended, silence appended, the ring plays out
        STATE_PLAYING_LOOPED = 4
    };
    // Decoding block and the most the worker lets stand free in a ring of
    // the usual sizes.
    static const DWORD kDecodeBlock = 40960;
    static const DWORD kFillThreshold = 81920;
    // Consecutive failures after which the worker gives the track up (once
    // they have also lasted about as long as the ring's music).
    static const int kMaxFailures = 10;

    // Worker suspended, no reader, no ring.
    COggStream();
    // Stops, ends the worker, closes the reader, destroys the ring.
    ~COggStream() override;

    // The decode buffer and the lock.
    bool Init();
    // The reader on the resource or file and a ring for its format on the
    // process's DirectSound device.
    bool Open(WORD wResourceId, const char* pszName);
    // Starts from the beginning with two blocks queued.
    void Play(bool bLoop);
    bool Stop();
    // Queues one decoded block, or silence at the end; true when something
    // was queued.
    bool FillBuffer();

    int GetState() const { return m_nState; }
    // Playing once, draining or playing looped.
    bool IsPlaying() const;
    DirectSoundStream* GetStream() const { return m_pStream; }
    // Seconds decoded and in the whole track (0 without a reader).
    double GetPosition();
    double GetDuration();
    // Free space above which the worker fills, and the block it fills with,
    // for the ring of the open track (scaled down for rings of slow formats).
    DWORD GetFillThreshold() const { return m_dwFillThreshold; }
    DWORD GetBlockSize() const { return m_dwBlockSize; }

    // The worker's loop.
    DWORD Run();

    // The threshold and block for a ring of dwRingSize bytes of blocks of
    // wBlockAlign bytes.
    static void FillSizesForRing(DWORD dwRingSize, WORD wBlockAlign, DWORD* pdwThreshold, DWORD* pdwBlock);

protected:
    // The reader and ring a test puts in place of the real ones (owned).
    void Attach(CSoundRead* pReader, DirectSoundStream* pStream);

private:
    // End of data: silence and draining, or a rewind when looping; true when
    // the caller should read on.
    bool AtEndOfData(bool* pbQueued);
    void ResetReader();
    void Lock() { EnterCriticalSection(&m_Lock); }
    void Unlock() { LeaveCriticalSection(&m_Lock); }
    // Queued bytes: ring size minus free space.
    DWORD QueuedBytes();
    // A time of the Ogg reader, read under the lock; 0 without one.
    double ReadSeconds(double (COggSoundRead::*pRead)());

    CSoundRead* m_pOggStream; // a COggSoundRead but for tests
    DirectSoundStream* m_pStream;
    BYTE* m_pDecodeBuffer;
    HLOCAL m_hDecodeMemory;
    CRITICAL_SECTION m_Lock;
    bool m_bLockCreated;
    std::atomic<int> m_nState;
    DWORD m_dwFillThreshold;
    DWORD m_dwBlockSize;
};
