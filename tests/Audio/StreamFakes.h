// A scripted reader and ring for the Ogg stream's fill decisions: the ring
// counts what is written and reports the free space a test sets; the reader
// hands out a known number of bytes and can lie about what is left or fail.
#pragma once

#include <algorithm>
#include <vector>

#include <windows.h>

#include "Audio/DirectSoundStream.h"
#include "Audio/OggStream.h"
#include "Audio/SoundRead.h"

namespace AudioTest
{
// Replaces the sound file and the DirectSound ring so that a COggStream can be driven without a
// device. The stream takes bytes from the reader and writes them to the ring, which records each
// accepted size and lowers its free space. No sound is consumed by itself: room comes back through
// Stop, PlayOut or a test that sets m_dwFree. Tests steer both fakes through public fields, and
// the ring's lock lets the stream and the test call its methods from different threads.
class FakeReader : public CSoundRead
{
public:
    FakeReader(DWORD dwTotal, WORD wBlockAlign) : m_dwTotal(dwTotal), m_wBlockAlign(wBlockAlign) {}
    HRESULT Open(WORD, const char*) override { return S_OK; }
    HRESULT Reset() override
    {
        m_dwPosition = 0;
        ++m_nResets;
        return S_OK;
    }
    HRESULT Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead) override
    {
        *pdwRead = 0;
        // Counted before the failure switches, so failed and empty reads are included.
        ++m_nReads;
        if (m_bFailReads)
            return E_FAIL;
        if (m_bReadNothing)
            return S_OK;
        // The position cannot pass the total, so the subtraction does not wrap; at the end n is 0
        // and the read still succeeds.
        const DWORD n = std::min(dwSize, m_dwTotal - m_dwPosition);
        // Any value but zero would do: it lets the ring tell sound from silence.
        std::fill(pBuffer, pBuffer + n, static_cast<BYTE>(0x11));
        m_dwPosition += n;
        *pdwRead = n;
        return S_OK;
    }
    void Close() override {}
    DWORD GetSize() override { return m_dwTotal; }
    WAVEFORMATEX GetFormat() override { return WAVEFORMATEX(); }
    // In sample blocks, so m_wBlockAlign must not be zero.
    DWORD GetRemaining() override { return m_bReadNothing ? 1000 : (m_dwTotal - m_dwPosition) / m_wBlockAlign; }

    DWORD m_dwTotal;
    WORD m_wBlockAlign;
    DWORD m_dwPosition = 0;
    int m_nResets = 0;
    int m_nReads = 0;
    bool m_bFailReads = false;
    bool m_bReadNothing = false; // says more is left but reads nothing
};

class FakeRing : public DirectSoundStream
{
public:
    FakeRing(DWORD dwRate, WORD wChannels)
    {
        InitializeCriticalSection(&m_Lock);
        WAVEFORMATEX format = {};
        format.wFormatTag = WAVE_FORMAT_PCM;
        format.nChannels = wChannels;
        format.nSamplesPerSec = dwRate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = static_cast<WORD>(wChannels * 2);
        format.nAvgBytesPerSec = dwRate * format.nBlockAlign;
        SetFormat(format);
        // Three seconds of sound: 3 * 44100 = 132300 bytes for 22050 Hz mono.
        m_dwRing = 3 * format.nAvgBytesPerSec;
        m_dwFree = m_dwRing;
    }
    ~FakeRing() override { DeleteCriticalSection(&m_Lock); }

    DWORD GetAvailableSize() override
    {
        Guard g(this);
        return m_bEndlessRoom ? m_dwRing : m_dwFree;
    }
    bool AddSoundData(const BYTE* pData, DWORD dwSize) override
    {
        Guard g(this);
        // Counts attempts, refused ones included, while m_Writes holds the accepted sizes.
        ++m_nWrites;
        if (pData == nullptr || dwSize == 0 || dwSize > (m_bEndlessRoom ? m_dwRing : m_dwFree))
            return false;
        // With 3, attempts 3, 6 and 9 fail. Attempts refused for their size move this count on
        // too.
        if (m_nFailEvery != 0 && m_nWrites % m_nFailEvery == 0)
            return false;
        if (m_nFailFrom != 0 && m_nWrites >= m_nFailFrom)
            return false;
        m_Writes.push_back(dwSize);
        if (!m_bEndlessRoom)
            m_dwFree -= dwSize;
        // The size is known to be above zero here, so the first byte exists; it rules out most
        // sound without a full scan.
        m_bLastWasSilence = pData[0] == 0 && std::all_of(pData, pData + dwSize, [](BYTE b) { return b == 0; });
        return true;
    }
    bool Play() override
    {
        Guard g(this);
        m_bPlaying = true;
        m_bPlayedOut = false;
        ++m_nPlays;
        return true;
    }
    bool Stop() override
    {
        Guard g(this);
        // Stopping an idle ring reports false and keeps the free space, so data written before
        // Play stays in place.
        if (!m_bPlaying)
            return false;
        m_bPlaying = false;
        m_dwFree = m_dwRing;
        return true;
    }
    bool IsPlaying() const override { return m_bPlaying; }
    bool HasPlayedOut() const override { return m_bPlayedOut; }
    DWORD GetRingSize() const override { return m_dwRing; }

    // The watcher's verdict: everything written has played.
    void PlayOut()
    {
        Guard g(this);
        // Marks a natural end, which Stop does not do; Play clears it again.
        m_bPlayedOut = true;
        m_bPlaying = false;
        m_dwFree = m_dwRing;
    }
    size_t WriteCount()
    {
        Guard g(this);
        return m_Writes.size();
    }
    int AttemptCount()
    {
        Guard g(this);
        return m_nWrites;
    }

    DWORD m_dwRing;
    DWORD m_dwFree;
    std::vector<DWORD> m_Writes;
    int m_nWrites = 0;
    int m_nPlays = 0;
    int m_nFailEvery = 0; // every n-th write fails
    int m_nFailFrom = 0;  // from the n-th write on every write fails
    bool m_bEndlessRoom = false;
    bool m_bLastWasSilence = false;
    volatile bool m_bPlaying = false;
    volatile bool m_bPlayedOut = false;

private:
    // Releases the lock on each way out, which the early returns in AddSoundData rely on.
    struct Guard
    {
        explicit Guard(const FakeRing* p) : m_p(const_cast<FakeRing*>(p)) { EnterCriticalSection(&m_p->m_Lock); }
        ~Guard() { LeaveCriticalSection(&m_p->m_Lock); }
        FakeRing* m_p;
    };
    CRITICAL_SECTION m_Lock;
};

// An Ogg stream over the fakes (it owns both).
class FakeOggStream : public COggStream
{
public:
    FakeOggStream(CSoundRead* pReader, DirectSoundStream* pRing)
    {
        Init();
        Attach(pReader, pRing);
    }
};
} // namespace AudioTest
