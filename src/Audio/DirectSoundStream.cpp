// The ring buffer and its watcher. Equal cursors mean an empty ring, so a
// write never fills the ring to the last byte: a full ring would read as
// empty and be written over. The watcher's counters are 64-bit and its clock
// adds up the ticks between its turns, so neither the bytes of a track that
// loops for days nor the millisecond clock's wrap after 49.7 days make it
// stop a ring that still holds music. A lost buffer is restored when a write
// or a start finds it lost, and written again at our own write cursor.
#include "Audio/DirectSoundStream.h"

#include <cstring>

#include "Audio/VolumeScale.h"
#include "Utils/Log.h"

namespace
{
// Time between two watcher turns, so the ring is stopped up to about this long after its last byte
// is due.
const DWORD kWatchIntervalMs = 50;
const DWORD kRingSeconds = 3;
} // namespace

DirectSoundStream::DirectSoundStream()
    : m_pSoundBuffer(nullptr), m_BufferCaps(), m_BufferDesc(), m_Format(), m_dwWriteCursor(0),
      m_bEnded(false), m_qwTotalWritten(0), m_qwPlayedMs(0), m_dwLastTick(0), m_nState(STATE_NO_BUFFER),
      m_pOwnerLock(nullptr)
{
}

DirectSoundStream::~DirectSoundStream()
{
    // The watcher goes first: its turn can call Stop(), which uses the buffer released below.
    EndThread();
    if (m_pSoundBuffer != nullptr)
        m_pSoundBuffer->Release();
    m_pSoundBuffer = nullptr;
    m_nState = STATE_NO_BUFFER;
}

bool DirectSoundStream::Create(IDirectSound8* pDirectSound, const WAVEFORMATEX& format)
{
    m_Format = format;
    // Only the plain WAVEFORMATEX is copied, so the copy must not announce extra format bytes
    // behind it.
    m_Format.cbSize = 0;
    if (pDirectSound == nullptr)
        return false;
    m_BufferDesc = DSBUFFERDESC();
    m_BufferDesc.dwSize = sizeof(DSBUFFERDESC);
    // DirectSound allows SetVolume and GetVolume only on a buffer created with DSBCAPS_CTRLVOLUME.
    m_BufferDesc.dwFlags =
        DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_CTRLPOSITIONNOTIFY | DSBCAPS_CTRLVOLUME | DSBCAPS_STATIC;
    // 44100 Hz, 16-bit stereo is 176400 bytes a second, which gives a ring of 529200 bytes.
    m_BufferDesc.dwBufferBytes = kRingSeconds * m_Format.nAvgBytesPerSec;
    m_BufferDesc.lpwfxFormat = &m_Format;
    m_BufferDesc.guid3DAlgorithm = GUID_NULL;
    HRESULT hr = pDirectSound->CreateSoundBuffer(&m_BufferDesc, &m_pSoundBuffer, nullptr);
    if (FAILED(hr))
    {
        m_pSoundBuffer = nullptr;
        LogPrintf(&g_Log, "pDirectSound->CreateSoundBuffer FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    m_BufferCaps = DSBCAPS();
    // DirectSound requires dwSize to be filled in before the call. The dwBufferBytes it returns is
    // the ring size used for free space and for wrapping the write cursor.
    m_BufferCaps.dwSize = sizeof(DSBCAPS);
    hr = m_pSoundBuffer->GetCaps(&m_BufferCaps);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->GetCaps FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    m_nState = STATE_STOPPED;
    return true;
}

DWORD DirectSoundStream::FreeSpace(DWORD dwPlayCursor, DWORD dwWriteCursor, DWORD dwRingSize)
{
    // In a ring of 1000 with play at 200 and write at 700, 1000 + 200 - 700 leaves 500. Adding the
    // ring size first keeps the unsigned sum from dropping below zero.
    if (dwPlayCursor < dwWriteCursor)
        return dwRingSize + dwPlayCursor - dwWriteCursor;
    if (dwPlayCursor > dwWriteCursor)
        return dwPlayCursor - dwWriteCursor;
    return dwRingSize;
}

DWORD DirectSoundStream::GetAvailableSize()
{
    if (m_pSoundBuffer == nullptr)
        return 0;
    DWORD dwPlay = 0;
    DWORD dwWrite = 0;
    const HRESULT hr = m_pSoundBuffer->GetCurrentPosition(&dwPlay, &dwWrite);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->GetCurrentPosition FAILED: %x\n", static_cast<unsigned>(hr));
        // Zero makes AddSoundData refuse the block, so nothing is written while the play cursor is
        // unknown.
        return 0;
    }
    // The write cursor DirectSound reports is ignored; what counts is where our own last block
    // ended.
    return FreeSpace(dwPlay, m_dwWriteCursor, m_BufferCaps.dwBufferBytes);
}

bool DirectSoundStream::AddSoundData(const BYTE* pData, DWORD dwSize)
{
    if (m_pSoundBuffer == nullptr || pData == nullptr || dwSize == 0)
        return false;
    // Equality is refused too: with 500 bytes free, 499 go in but 500 would bring the write cursor
    // onto the play cursor.
    if (GetAvailableSize() <= dwSize)
    {
        LogPrintf(&g_Log, "DirectSoundStream::AddSoundData: GetAvailableSize() < dwSize\n");
        return false;
    }
    void* pFirst = nullptr;
    void* pSecond = nullptr;
    DWORD dwFirst = 0;
    DWORD dwSecond = 0;
    // A block that crosses the end of the ring comes back in two parts: 300 bytes at 900 in a ring
    // of 1000 give 100 at the end and 200 at the start.
    HRESULT hr = m_pSoundBuffer->Lock(m_dwWriteCursor, dwSize, &pFirst, &dwFirst, &pSecond, &dwSecond, 0);
    if (hr == DSERR_BUFFERLOST && RestoreLostBuffer())
        hr = m_pSoundBuffer->Lock(m_dwWriteCursor, dwSize, &pFirst, &dwFirst, &pSecond, &dwSecond, 0);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->Lock FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    std::memcpy(pFirst, pData, dwFirst);
    if (pSecond != nullptr && dwSecond != 0)
        std::memcpy(pSecond, pData + dwFirst, dwSecond);
    hr = m_pSoundBuffer->Unlock(pFirst, dwFirst, pSecond, dwSecond);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->Unlock FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    // Counter and cursor move only after a successful unlock, so a failed write leaves both where
    // they were.
    m_qwTotalWritten += dwSize;
    m_dwWriteCursor = (m_dwWriteCursor + dwSize) % m_BufferCaps.dwBufferBytes;
    return true;
}

bool DirectSoundStream::Play()
{
    if (m_pSoundBuffer == nullptr)
    {
        LogPrintf(&g_Log, "DirectSoundStream == Can't play!\n");
        return false;
    }
    // Looping keeps the buffer running past its end while new data is written behind the play
    // cursor; the watcher does the stopping.
    HRESULT hr = m_pSoundBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (hr == DSERR_BUFFERLOST && RestoreLostBuffer())
        hr = m_pSoundBuffer->Play(0, 0, DSBPLAY_LOOPING);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->Play FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    // The written count is not reset here, because data put in before the start still has to be
    // played.
    m_bEnded = false;
    m_qwPlayedMs = 0;
    m_dwLastTick = timeGetTime();
    // Set before the watcher is resumed, since Run parks again when it sees any other state.
    m_nState = STATE_PLAYING;
    ResumeWorker();
    return true;
}

bool DirectSoundStream::Stop()
{
    if (m_pSoundBuffer == nullptr || m_nState != STATE_PLAYING)
        return false;
    HRESULT hr = m_pSoundBuffer->Stop();
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->Stop FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    // DirectSound's Stop leaves the play cursor where it was. Moving it to 0 along with our write
    // cursor makes the ring empty again.
    hr = m_pSoundBuffer->SetCurrentPosition(0);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->SetCurrentPosition FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    m_dwWriteCursor = 0;
    // Play restarts the elapsed time from 0, so the byte count it is compared with must restart as
    // well.
    m_qwTotalWritten = 0;
    m_nState = STATE_STOPPED;
    return true;
}

bool DirectSoundStream::SetVolume(int nPercent)
{
    if (m_pSoundBuffer == nullptr)
        return false;
    if (m_Mute.KeepWhileMuted(nPercent))
        return true;
    const HRESULT hr = m_pSoundBuffer->SetVolume(PercentToHundredthsOfDecibel(nPercent));
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->SetVolume FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    return true;
}

int DirectSoundStream::GetVolume()
{
    if (m_pSoundBuffer == nullptr)
        return 0;
    LONG nVolume = 0;
    const HRESULT hr = m_pSoundBuffer->GetVolume(&nVolume);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->GetVolume FAILED: %x\n", static_cast<unsigned>(hr));
        // In DirectSound's scale 0 means no attenuation, so a failed query is converted as full
        // level, not as silence.
        nVolume = 0;
    }
    return HundredthsOfDecibelToPercent(nVolume);
}

void DirectSoundStream::ToggleMute()
{
    m_Mute.Toggle(*this);
}

void DirectSoundStream::CheckPlayedOut()
{
    if (m_pOwnerLock != nullptr)
        EnterCriticalSection(m_pOwnerLock);
    // Run tested the state without the lock, so it is tested again here: the owner may have
    // stopped the ring in between.
    if (m_nState == STATE_PLAYING)
    {
        // Turns are 50 ms apart, so one difference of the clock never wraps.
        const DWORD dwNow = timeGetTime();
        // Unsigned subtraction stays right across the clock's wrap: from 0xFFFFFFF0 to 0x00000022
        // is 50 ms.
        m_qwPlayedMs += dwNow - m_dwLastTick;
        m_dwLastTick = dwNow;
        // At 176400 bytes a second, 88200 written bytes are played out after 500 ms. With nothing
        // written the first turn already ends the stream.
        if (!m_bEnded && PlayedBytes(m_qwPlayedMs, m_Format.nAvgBytesPerSec) >= m_qwTotalWritten)
        {
            // Stop leaves this flag alone and Play clears it, which tells a stream that ran dry
            // from one the owner stopped.
            m_bEnded = true;
            Stop();
        }
    }
    if (m_pOwnerLock != nullptr)
        LeaveCriticalSection(m_pOwnerLock);
}

ULONGLONG DirectSoundStream::PlayedBytes(ULONGLONG qwPlayedMs, DWORD dwBytesPerSecond)
{
    // Multiplying first keeps short times exact: 50 ms at 176400 gives 8820 bytes, while 50 / 1000
    // would be 0.
    return qwPlayedMs * dwBytesPerSecond / 1000;
}

bool DirectSoundStream::RestoreLostBuffer()
{
    // What the ring held is gone with the device; the worker writes on at
    // our write cursor and the watcher's count of the written bytes lets an
    // underrun restart it.
    const HRESULT hr = m_pSoundBuffer->Restore();
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pSoundBuffer->Restore FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    return true;
}

void DirectSoundStream::StartCountersAt(ULONGLONG qwTotalWritten, ULONGLONG qwPlayedMs)
{
    if (m_pOwnerLock != nullptr)
        EnterCriticalSection(m_pOwnerLock);
    m_qwTotalWritten = qwTotalWritten;
    m_qwPlayedMs = qwPlayedMs;
    // Without a fresh tick the next turn would add the time before this call to the given count.
    m_dwLastTick = timeGetTime();
    if (m_pOwnerLock != nullptr)
        LeaveCriticalSection(m_pOwnerLock);
}

DWORD DirectSoundStream::Run()
{
    while (!IsStopRequested())
    {
        // Outside playback the thread parks instead of polling; a false result from Park or Pause
        // ends it.
        if (m_nState == STATE_PLAYING)
            CheckPlayedOut();
        else if (!Park())
            break;
        if (!Pause(kWatchIntervalMs))
            break;
    }
    return 0;
}
