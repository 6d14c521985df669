// Ogg streaming. The worker keeps the ring filled above a threshold that is
// scaled to the ring, so that slow formats (whose three-second ring is
// smaller than the usual threshold) stream too; two blocks always fit in the
// ring, which never fills to the last byte. Its failure count counts
// consecutive failures only; it pauses after each, so a sound device that
// fails for a moment does not use the count up at once, and only failures
// that last longer than the ring's music stop the track, which then parks so
// that a later play starts afresh. A read that yields nothing is the end of
// the data, whatever the decoder's sample count promised.
#include "Audio/OggStream.h"

#include <cstdlib>
#include <cstring>

#include "Audio/DirectSoundSetup.h"
#include "Audio/DirectSoundStream.h"
#include "Audio/OggSoundRead.h"
#include "Utils/Log.h"

namespace
{
const DWORD kIdleWaitMs = 10;
// The pause after a failed fill, and how long failures in a row must have
// lasted (besides their number) before the track is given up.
const DWORD kFailurePauseMs = 100;
const DWORD kGiveUpAfterMs = 3000;
} // namespace

COggStream::COggStream()
    : m_pOggStream(nullptr), m_pStream(nullptr), m_pDecodeBuffer(nullptr), m_hDecodeMemory(nullptr), m_Lock(),
      m_bLockCreated(false), m_nState(STATE_NOT_INITIALISED), m_dwFillThreshold(kFillThreshold),
      m_dwBlockSize(kDecodeBlock)
{
}

COggStream::~COggStream()
{
    m_nState = STATE_NOT_INITIALISED;
    if (m_bLockCreated)
    {
        Lock();
        if (m_pStream != nullptr)
            m_pStream->Stop();
        if (m_pOggStream != nullptr)
            ResetReader();
        m_nState = STATE_STOPPED;
        Unlock();
    }
    EndThread(); // holding no lock: the worker may be waiting for it
    if (m_pOggStream != nullptr)
        m_pOggStream->Close();
    delete m_pOggStream;
    m_pOggStream = nullptr;
    delete m_pStream; // ends its watcher
    m_pStream = nullptr;
    if (m_hDecodeMemory != nullptr)
    {
        LocalUnlock(m_hDecodeMemory);
        LocalFree(m_hDecodeMemory);
    }
    m_hDecodeMemory = nullptr;
    m_pDecodeBuffer = nullptr;
    if (m_bLockCreated)
        DeleteCriticalSection(&m_Lock);
    m_bLockCreated = false;
}

bool COggStream::Init()
{
    m_hDecodeMemory = LocalAlloc(LMEM_FIXED, kDecodeBlock);
    if (m_hDecodeMemory == nullptr)
    {
        LogPrintf(&g_Log, "m_pOggStream->Init FAILED, LocalAlloc returned NULL\n");
        return false;
    }
    m_pDecodeBuffer = static_cast<BYTE*>(LocalLock(m_hDecodeMemory));
    if (m_pDecodeBuffer == nullptr)
    {
        LogPrintf(&g_Log, "m_pOggStream->Init FAILED, LocalLock returned NULL\n");
        return false;
    }
    InitializeCriticalSection(&m_Lock);
    m_bLockCreated = true;
    m_nState = STATE_STOPPED;
    return true;
}

void COggStream::FillSizesForRing(DWORD dwRingSize, WORD wBlockAlign, DWORD* pdwThreshold, DWORD* pdwBlock)
{
    DWORD dwThreshold = dwRingSize / 2;
    if (dwThreshold > kFillThreshold)
        dwThreshold = kFillThreshold;
    DWORD dwBlock = dwThreshold < kDecodeBlock ? dwThreshold : kDecodeBlock;
    // A write must leave a byte free, and the play writes two blocks.
    if (dwRingSize > 0 && dwBlock > (dwRingSize - 1) / 2)
        dwBlock = (dwRingSize - 1) / 2;
    if (wBlockAlign > 1)
        dwBlock -= dwBlock % wBlockAlign;
    *pdwThreshold = dwThreshold;
    *pdwBlock = dwBlock;
}

void COggStream::Attach(CSoundRead* pReader, DirectSoundStream* pStream)
{
    m_pOggStream = pReader;
    m_pStream = pStream;
    m_pStream->SetOwnerLock(&m_Lock);
    FillSizesForRing(m_pStream->GetRingSize(), m_pStream->GetFormat().nBlockAlign, &m_dwFillThreshold, &m_dwBlockSize);
}

bool COggStream::Open(WORD wResourceId, const char* pszName)
{
    if (!m_bLockCreated)
        return false;
    COggSoundRead* pReader = new COggSoundRead();
    const HRESULT hr = pReader->Open(wResourceId, pszName);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pOggStream->Open %u %s FAILED: %x\n", static_cast<unsigned>(wResourceId),
                  pszName != nullptr ? pszName : "", static_cast<unsigned>(hr));
        delete pReader;
        return false;
    }
    DirectSoundStream* pStream = new DirectSoundStream();
    if (!pStream->Create(g_pDS, pReader->GetFormat()))
    {
        delete pStream;
        delete pReader;
        return false;
    }
    Attach(pReader, pStream);
    return true;
}

bool COggStream::IsPlaying() const
{
    const int nState = m_nState;
    return nState == STATE_PLAYING_ONCE || nState == STATE_DRAINING || nState == STATE_PLAYING_LOOPED;
}

void COggStream::ResetReader()
{
    const HRESULT hr = m_pOggStream->Reset();
    if (FAILED(hr))
        LogPrintf(&g_Log, "m_pOggStream->Reset FAILED: %x\n", static_cast<unsigned>(hr));
}

DWORD COggStream::QueuedBytes()
{
    const DWORD dwFree = m_pStream->GetAvailableSize();
    const DWORD dwRing = m_pStream->GetRingSize();
    return dwFree < dwRing ? dwRing - dwFree : 0;
}

bool COggStream::AtEndOfData(bool* pbQueued)
{
    *pbQueued = false;
    if (m_nState == STATE_PLAYING_LOOPED)
    {
        ResetReader();
        return true;
    }
    // 0.1 s of silence lets the last samples leave the ring before it stops.
    const WAVEFORMATEX& format = m_pStream->GetFormat();
    DWORD dwSilence = static_cast<DWORD>(static_cast<float>(format.nAvgBytesPerSec) * 0.1f);
    if (format.nBlockAlign > 1)
        dwSilence -= dwSilence % format.nBlockAlign;
    void* pSilence = dwSilence != 0 ? std::calloc(dwSilence, 1) : nullptr;
    if (pSilence == nullptr)
        LogPrintf(&g_Log, "AddSilence::malloc FAILED\n");
    else
        m_pStream->AddSoundData(static_cast<const BYTE*>(pSilence), dwSilence);
    std::free(pSilence);
    m_nState = STATE_DRAINING;
    *pbQueued = true;
    return false;
}

bool COggStream::FillBuffer()
{
    if (!m_bLockCreated)
        return false;
    Lock();
    bool bResult = false;
    if (m_pOggStream != nullptr && m_pStream != nullptr && m_pStream->GetAvailableSize() > m_dwBlockSize)
    {
        bool bReadOn = true;
        if (m_pOggStream->GetRemaining() == 0)
            bReadOn = AtEndOfData(&bResult);
        if (bReadOn)
        {
            DWORD dwRead = 0;
            const HRESULT hr = m_pOggStream->Read(m_dwBlockSize, m_pDecodeBuffer, &dwRead);
            if (FAILED(hr))
            {
                LogPrintf(&g_Log, "m_pOggStream->Read FAILED: %x\n", static_cast<unsigned>(hr));
            }
            else if (dwRead != 0)
            {
                bResult = m_pStream->AddSoundData(m_pDecodeBuffer, dwRead);
            }
            else if (m_nState != STATE_PLAYING_LOOPED)
            {
                // Nothing came although the count said more: the data ends here.
                AtEndOfData(&bResult);
            }
        }
    }
    Unlock();
    return bResult;
}

void COggStream::Play(bool bLoop)
{
    if (!m_bLockCreated)
        return;
    Lock();
    if (m_pOggStream != nullptr && m_pStream != nullptr)
    {
        if (IsPlaying())
        {
            m_pStream->Stop();
            ResetReader();
            m_nState = STATE_STOPPED;
        }
        ResetReader();
        m_nState = bLoop ? STATE_PLAYING_LOOPED : STATE_PLAYING_ONCE;
        FillBuffer();
        FillBuffer();
        // Both blocks may already have reached the end of a short track.
        if (m_nState != STATE_DRAINING)
            m_nState = bLoop ? STATE_PLAYING_LOOPED : STATE_PLAYING_ONCE;
        m_pStream->Play();
        ResumeWorker();
    }
    Unlock();
}

bool COggStream::Stop()
{
    if (!m_bLockCreated)
        return false;
    Lock();
    if (m_pStream != nullptr)
        m_pStream->Stop();
    if (m_pOggStream != nullptr)
        ResetReader();
    m_nState = STATE_STOPPED;
    Unlock();
    return true;
}

double COggStream::ReadSeconds(double (COggSoundRead::*pRead)())
{
    if (!m_bLockCreated)
        return 0.0;
    Lock();
    COggSoundRead* pReader = dynamic_cast<COggSoundRead*>(m_pOggStream);
    const double fSeconds = pReader != nullptr ? (pReader->*pRead)() : 0.0;
    Unlock();
    return fSeconds;
}

double COggStream::GetPosition()
{
    return ReadSeconds(&COggSoundRead::GetPositionSeconds);
}

double COggStream::GetDuration()
{
    return ReadSeconds(&COggSoundRead::GetDurationSeconds);
}

DWORD COggStream::Run()
{
    int nFailures = 0;
    DWORD dwFirstFailure = 0;
    while (!IsStopRequested())
    {
        const int nState = m_nState;
        if (nState == STATE_STOPPED || nState == STATE_NOT_INITIALISED)
        {
            nFailures = 0;
            if (!Park())
                break;
            continue;
        }
        if (nState == STATE_DRAINING)
        {
            if (!Pause(kIdleWaitMs))
                break;
        }
        else if (m_pStream->GetAvailableSize() > m_dwFillThreshold)
        {
            while (!IsStopRequested() && (m_nState == STATE_PLAYING_ONCE || m_nState == STATE_PLAYING_LOOPED))
            {
                Lock();
                const bool bRoom = m_pStream->GetAvailableSize() > m_dwFillThreshold;
                bool bFailed = false;
                if (bRoom)
                {
                    if (FillBuffer())
                    {
                        nFailures = 0;
                    }
                    else
                    {
                        if (nFailures++ == 0)
                            dwFirstFailure = timeGetTime();
                        bFailed = true;
                    }
                    // An underrun stopped the ring: start it again once the
                    // ring is filled, or with what is left when the data ended.
                    if (m_pStream->HasPlayedOut() && !m_pStream->IsPlaying() &&
                        (QueuedBytes() >= m_dwFillThreshold || m_nState == STATE_DRAINING))
                        m_pStream->Play();
                }
                Unlock();
                if (!bRoom)
                    break;
                if (bFailed)
                {
                    if (nFailures >= kMaxFailures && timeGetTime() - dwFirstFailure >= kGiveUpAfterMs)
                        break;
                    if (!Pause(kFailurePauseMs))
                        break;
                }
            }
        }
        else if (!Pause(kIdleWaitMs))
        {
            break;
        }

        Lock();
        if (IsPlaying() && !m_pStream->IsPlaying())
        {
            const bool bRefill = m_pOggStream->GetRemaining() != 0 && m_pStream->HasPlayedOut() &&
                                 m_nState != STATE_DRAINING;
            if (!bRefill)
                m_nState = STATE_STOPPED; // the track is over
        }
        if (nFailures >= kMaxFailures && timeGetTime() - dwFirstFailure >= kGiveUpAfterMs)
        {
            LogPrintf(&g_Log, "OggStream::Run NumFails >= 10\n");
            m_pStream->Stop();
            ResetReader();
            m_nState = STATE_STOPPED;
            nFailures = 0;
        }
        Unlock();
    }
    return 0;
}
