// Static sounds. A lost buffer is restored a bounded number of times and
// refilled only while its reader is still open: the reader is closed after
// loading, so a restore after that reports the reader's failure rather than
// reading a source that is gone.
#include "Audio/SoundObject.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Audio/DirectSoundSetup.h"
#include "Audio/OggSoundRead.h"
#include "Audio/VolumeScale.h"
#include "Audio/WaveSoundRead.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

// Loads whole sounds into static DirectSound buffers and plays, counts, mutes and restores them.
// Create opens a reader, sizes a buffer from it, decodes into that buffer through a scratch block
// and closes the reader. Playing first restores a lost buffer, then starts it and notes the rounds
// left, which Update counts down by polling the buffer's status. SetVolume and ToggleMute share
// the stored percentage and the mute flag, so a volume set while muted takes effect on unmuting.
SoundObject::CLoadingProgressHandler* SoundObject::s_pLoadingProgressHandler = nullptr;
std::vector<SoundObject*> g_SoundObjects;

namespace
{
// Bytes asked of the reader at a time; the progress handler is called after each piece, so a
// larger value means fewer reports.
const DWORD kReadPiece = 100000;
// A buffer that stays lost this long is given up on.
const int kRestoreAttempts = 100;
// With 100 attempts there are 99 waits of 10 ms, so the caller is held for about a second at most,
// plus timer rounding.
const DWORD kRestoreWaitMs = 10;
} // namespace

SoundObject::SoundObject()
    : m_pDSBuffer(nullptr), m_dwBufferSize(0), m_fLength(0.0f), m_pSoundRead(nullptr), m_bPlaying(false),
      m_nMinVolume(0), m_nMaxVolume(100), m_nVolume(100), m_bMuted(false), m_nPlayCount(0), m_bLoop(false), m_bReaderOpen(false)
{
    g_SoundObjects.push_back(this);
}

SoundObject::~SoundObject()
{
    delete m_pSoundRead;
    m_pSoundRead = nullptr;
    if (m_pDSBuffer != nullptr)
        m_pDSBuffer->Release();
    m_pDSBuffer = nullptr;
    // The list holds bare pointers, so an object left in it would be used after its end by
    // ToggleMuteAllSounds.
    g_SoundObjects.erase(std::remove(g_SoundObjects.begin(), g_SoundObjects.end(), this), g_SoundObjects.end());
}

HRESULT SoundObject::Create(WORD wResourceId, const char* pszName, int nReaderKind)
{
    if (g_pDS == nullptr)
    {
        LogPrintf(&g_Log, "  SoundObject error: No DirectSound interface\n");
        return E_FAIL;
    }
    const HRESULT hr = CreateStaticBuffer(wResourceId, pszName, nReaderKind);
    if (FAILED(hr))
        return hr;
    FillBuffer();
    m_pSoundRead->Close();
    m_bReaderOpen = false;
    if (m_strName.empty())
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Sound id %u", static_cast<unsigned>(wResourceId));
        m_strName = szName;
    }
    return S_OK;
}

HRESULT SoundObject::CreateStaticBuffer(WORD wResourceId, const char* pszName, int nReaderKind)
{
    if (g_pDS == nullptr || g_pDSListener == nullptr)
    {
        LogPrintf(&g_Log, "  SoundObject::CreateStaticBuffer error: No DirectSoundListener interface\n");
        return E_FAIL;
    }
    // A second load on the same object drops the old reader and buffer first. The open flag is
    // cleared with them, so FillBuffer refuses to read if the new Open fails.
    delete m_pSoundRead;
    m_pSoundRead = nullptr;
    m_bReaderOpen = false;
    if (m_pDSBuffer != nullptr)
        m_pDSBuffer->Release();
    m_pDSBuffer = nullptr;
    m_strName = pszName != nullptr ? pszName : "";

    if (nReaderKind == READER_WAVE)
        m_pSoundRead = new CWaveSoundRead();
    else if (nReaderKind == READER_OGG)
        m_pSoundRead = new COggSoundRead();
    else
        return E_FAIL;
    HRESULT hr = m_pSoundRead->Open(wResourceId, pszName);
    if (FAILED(hr))
        return hr;
    m_bReaderOpen = true;

    WAVEFORMATEX format = m_pSoundRead->GetFormat();
    WAVEFORMATEX* pFormat = &format;
    if (format.cbSize != 0)
    {
        // The 18-byte copy would make DirectSound read extra bytes past its
        // end: hand over the whole stored format.
        CWaveSoundRead* pWave = dynamic_cast<CWaveSoundRead*>(m_pSoundRead);
        // The pointer leads into the reader's own storage, so the reader must stay alive until
        // CreateSoundBuffer has returned.
        if (pWave != nullptr && pWave->GetStoredFormat() != nullptr)
            pFormat = const_cast<WAVEFORMATEX*>(pWave->GetStoredFormat());
        else
            format.cbSize = 0;
    }
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    // SetVolume and muting need the volume control flag; global focus keeps the sound audible
    // while another application's window is in front.
    description.dwFlags = DSBCAPS_CTRLVOLUME | DSBCAPS_GLOBALFOCUS;
    description.dwBufferBytes = m_pSoundRead->GetSize();
    description.lpwfxFormat = pFormat;
    description.guid3DAlgorithm = GUID_NULL;
    hr = g_pDS->CreateSoundBuffer(&description, &m_pDSBuffer, nullptr);
    if (FAILED(hr))
    {
        m_pDSBuffer = nullptr;
        LogPrintf(&g_Log, "  SoundObject::CreateStaticBuffer error: g_pDS->CreateSoundBuffer for %s returned %s\n",
                  m_strName.c_str(), GetErrorName(hr));
        return hr;
    }
    m_dwBufferSize = description.dwBufferBytes;
    // Bytes divided by bytes per second: 176400 bytes at 88200 a second give 2.0 seconds. A rate
    // of 0 gives length 0 instead of a division by zero.
    m_fLength = format.nAvgBytesPerSec != 0 ? static_cast<float>(m_dwBufferSize) / format.nAvgBytesPerSec : 0.0f;
    return S_OK;
}

HRESULT SoundObject::FillBuffer()
{
    if (m_pSoundRead == nullptr || m_pDSBuffer == nullptr)
        return E_FAIL;
    if (!m_bReaderOpen)
    {
        LogPrintf(&g_Log, "  SoundObject::FillBuffer error: the reader of %s is closed\n", m_strName.c_str());
        return E_FAIL;
    }
    // Taken once before reading, because a WAVE reader's size is the bytes not yet read and would
    // shrink during the loop.
    const DWORD dwSize = m_pSoundRead->GetSize();
    // At least one byte is requested, since calloc may return null for size 0 and that would look
    // like a lack of memory.
    BYTE* pBlock = static_cast<BYTE*>(std::calloc(dwSize != 0 ? dwSize : 1, 1));
    if (pBlock == nullptr)
        return E_OUTOFMEMORY;

    DWORD dwDone = 0;
    while (dwDone < dwSize)
    {
        // For 250000 bytes the pieces are 100000, 100000 and 50000; a short read only moves dwDone
        // on by what came.
        const DWORD dwWant = std::min(kReadPiece, dwSize - dwDone);
        DWORD dwRead = 0;
        const HRESULT hr = m_pSoundRead->Read(dwWant, pBlock + dwDone, &dwRead);
        if (s_pLoadingProgressHandler != nullptr)
            s_pLoadingProgressHandler->OnLoadingProgress(0, 0);
        if (FAILED(hr))
        {
            std::free(pBlock);
            return hr;
        }
        if (dwRead == 0)
            break; // the rest stays silent
        dwDone += dwRead;
    }
    m_pSoundRead->Reset();

    void* pPart = nullptr;
    DWORD dwPart = 0;
    // Locking from offset 0 over the whole buffer cannot wrap, so no second part is asked for. The
    // lock is taken only after decoding, which keeps it short.
    HRESULT hr = m_pDSBuffer->Lock(0, m_dwBufferSize, &pPart, &dwPart, nullptr, nullptr, 0);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "  SoundObject::FillBuffer error: m_pDSBuffer->Lock for %s returned %s\n", m_strName.c_str(),
                  GetErrorName(hr));
        std::free(pBlock);
        return hr;
    }
    std::memcpy(pPart, pBlock, std::min(dwPart, dwSize));
    m_pDSBuffer->Unlock(pPart, dwPart, nullptr, 0);
    std::free(pBlock);
    return S_OK;
}

HRESULT SoundObject::RestoreBuffers()
{
    if (m_pDSBuffer == nullptr)
        return S_OK;
    DWORD dwStatus = 0;
    HRESULT hr = m_pDSBuffer->GetStatus(&dwStatus);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "  SoundObject::RestoreBuffers error: m_pDSBuffer->GetStatus for %s returned %s\n",
                  m_strName.c_str(), GetErrorName(hr));
        return hr;
    }
    if (!(dwStatus & DSBSTATUS_BUFFERLOST))
        return S_OK;

    // Another application may hold the device for a while; do not wait for
    // it for ever on the main thread.
    for (int nAttempt = 0;; ++nAttempt)
    {
        hr = m_pDSBuffer->Restore();
        // Only a buffer that is still lost is worth another try; success or a different error
        // leaves the loop at once.
        if (hr != DSERR_BUFFERLOST)
            break;
        if (nAttempt + 1 >= kRestoreAttempts)
        {
            LogPrintf(&g_Log, "  SoundObject::RestoreBuffers error: m_pDSBuffer->Restore for %s returned %s\n",
                      m_strName.c_str(), GetErrorName(hr));
            return hr;
        }
        Sleep(kRestoreWaitMs);
    }
    if (FAILED(hr))
        return hr;
    hr = FillBuffer();
    return FAILED(hr) ? hr : S_OK;
}

HRESULT SoundObject::Play(bool bLoop, int nCount)
{
    if (m_pDSBuffer == nullptr)
        return E_FAIL;
    HRESULT hr = RestoreBuffers();
    if (FAILED(hr))
        return hr;
    DWORD dwStatus = 0;
    hr = m_pDSBuffer->GetStatus(&dwStatus);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "  SoundObject::PlayBuffer error: m_pDSBuffer->GetStatus for %s returned %s\n",
                  m_strName.c_str(), GetErrorName(hr));
        return hr;
    }
    // A buffer already sounding is not restarted, but its round count and loop flag are still
    // replaced below.
    if (!(dwStatus & DSBSTATUS_PLAYING))
    {
        hr = m_pDSBuffer->Play(0, 0, bLoop ? DSBPLAY_LOOPING : 0);
        if (FAILED(hr))
            return hr;
    }
    m_nPlayCount = nCount;
    m_bLoop = bLoop;
    m_bPlaying = true;
    return S_OK;
}

HRESULT SoundObject::PlayBuffer(bool bLoop)
{
    return Play(bLoop, 1);
}

HRESULT SoundObject::PlayBuffer(int nCount)
{
    return Play(false, nCount);
}

void SoundObject::Stop()
{
    if (m_pDSBuffer == nullptr)
        return;
    if (SUCCEEDED(m_pDSBuffer->Stop()))
    {
        // A counted play ends here too, or the next Update would start it again.
        m_nPlayCount = 0;
        m_bPlaying = false;
        // DirectSound's Stop leaves the play position where it was, so without this the next play
        // would resume in the middle.
        m_pDSBuffer->SetCurrentPosition(0);
    }
}

HRESULT SoundObject::SetVolume(int nPercent)
{
    m_nVolume = nPercent;
    if (m_pDSBuffer == nullptr)
        return E_FAIL;
    // Maps the percentage into the object's range: 50 in a range of 20 to 65 gives 22.5 + 20 =
    // 42.5, cut to 42. The default range needs no mapping.
    if (m_nMinVolume != 0 || m_nMaxVolume != 100)
        nPercent = static_cast<int>(static_cast<float>(nPercent) * 0.01f * static_cast<float>(m_nMaxVolume - m_nMinVolume) +
                                    static_cast<float>(m_nMinVolume));
    if (m_bMuted)
        return E_FAIL;
    const HRESULT hr = m_pDSBuffer->SetVolume(PercentToHundredthsOfDecibel(nPercent));
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "  SoundObject::SetVolume error: SetVolume for %s returned %s\n", m_strName.c_str(),
                  GetErrorName(hr));
    }
    return hr;
}

void SoundObject::Update()
{
    if (m_nPlayCount == 0)
        return;
    DWORD dwStatus = 0;
    const bool bPlaying =
        m_pDSBuffer != nullptr && SUCCEEDED(m_pDSBuffer->GetStatus(&dwStatus)) && (dwStatus & DSBSTATUS_PLAYING);
    if (bPlaying)
        return;
    // The count includes the round that just ended: 3 becomes 2 and restarts, then 1 and restarts,
    // then 0 and rests. A failed restart still uses up its round.
    --m_nPlayCount;
    if (m_nPlayCount > 0)
        PlayBuffer(m_nPlayCount);
}

void SoundObject::ToggleMute()
{
    if (m_bMuted)
    {
        // Cleared before the call, because SetVolume leaves the buffer untouched while the flag is
        // set.
        m_bMuted = false;
        SetVolume(m_nVolume);
    }
    else
    {
        if (m_pDSBuffer != nullptr)
            m_pDSBuffer->SetVolume(DSBVOLUME_MIN);
        m_bMuted = true;
    }
}

int ToggleMuteAllSounds()
{
    // Each object flips its own flag, so sounds muted singly beforehand become audible while the
    // others fall silent.
    for (SoundObject* pSound : g_SoundObjects)
        pSound->ToggleMute();
    return static_cast<int>(g_SoundObjects.size());
}
