// The Ogg stream's ring: a looping secondary DirectSound buffer of three
// seconds that the Ogg worker writes into, and a watcher thread that stops it
// once everything written has been played (judged by elapsed time against
// bytes written, not by the play cursor).
#pragma once

#include <atomic>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

#include "Audio/Thread.h"
#include "Audio/VolumeMute.h"

// The ring operations the Ogg worker uses are virtual so that tests can put a
// scripted ring in its place.
class DirectSoundStream : public CThreadImpl<DirectSoundStream>
{
public:
    // Watcher suspended, no buffer, all counters 0.
    DirectSoundStream();
    // Ends the watcher, releases the buffer.
    ~DirectSoundStream() override;

    // The ring for this format on the device: three seconds of data. Logs
    // and fails when the buffer or its capabilities cannot be had; fails
    // silently without a device.
    bool Create(IDirectSound8* pDirectSound, const WAVEFORMATEX& format);
    // The lock the watcher takes for its check and stop (the owner's), so a
    // stop never interleaves with a write.
    void SetOwnerLock(CRITICAL_SECTION* pLock) { m_pOwnerLock = pLock; }

    // Bytes that may be written now.
    virtual DWORD GetAvailableSize();
    virtual bool AddSoundData(const BYTE* pData, DWORD dwSize);
    virtual bool Play();
    virtual bool Stop();
    bool SetVolume(int nPercent);
    int GetVolume();
    // Mute remembers the volume and silences; unmute gives it back.
    void ToggleMute();

    virtual bool IsPlaying() const { return m_nState == STATE_PLAYING; }
    virtual bool HasPlayedOut() const { return m_bEnded; }
    int GetState() const { return m_nState; }
    virtual DWORD GetRingSize() const { return m_BufferCaps.dwBufferBytes; }
    DWORD GetWriteCursor() const { return m_dwWriteCursor; }
    ULONGLONG GetTotalWritten() const { return m_qwTotalWritten; }
    const WAVEFORMATEX& GetFormat() const { return m_Format; }
    void SetFormat(const WAVEFORMATEX& format) { m_Format = format; }
    IDirectSoundBuffer* GetBuffer() const { return m_pSoundBuffer; }

    // The watcher's loop.
    DWORD Run();

    // Free space of a ring of dwRingSize bytes with these cursors.
    static DWORD FreeSpace(DWORD dwPlayCursor, DWORD dwWriteCursor, DWORD dwRingSize);
    // Bytes of this format played in this many milliseconds.
    static ULONGLONG PlayedBytes(ULONGLONG qwPlayedMs, DWORD dwBytesPerSecond);

    enum
    {
        STATE_NO_BUFFER = 0,
        STATE_STOPPED = 1,
        STATE_PLAYING = 2
    };

protected:
    // One watcher turn under the owner's lock.
    void CheckPlayedOut();
    // For tests: the counters as after a long run.
    void StartCountersAt(ULONGLONG qwTotalWritten, ULONGLONG qwPlayedMs);

private:
    // After DSERR_BUFFERLOST; false (logged) when the device still refuses.
    bool RestoreLostBuffer();

    IDirectSoundBuffer* m_pSoundBuffer;
    DSBCAPS m_BufferCaps;
    DSBUFFERDESC m_BufferDesc;
    WAVEFORMATEX m_Format;
    DWORD m_dwWriteCursor;
    CVolumeMute m_Mute;
    std::atomic<bool> m_bEnded;
    ULONGLONG m_qwTotalWritten; // since the last stop
    ULONGLONG m_qwPlayedMs;     // clock time played since the last start
    DWORD m_dwLastTick;         // the clock at the watcher's last turn
    std::atomic<int> m_nState;
    CRITICAL_SECTION* m_pOwnerLock;
};
