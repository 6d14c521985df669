// WAVE reader: mmio descends into "RIFF"/"WAVE", keeps the "fmt " chunk (with
// the extra bytes of non-PCM formats) and reads the "data" chunk through the
// mmio buffer. A resource is opened as memory, so nothing is copied.
#include "Audio/WaveSoundRead.h"

#include <cstdlib>
#include <cstring>

#include "Audio/SoundResource.h"
#include "Utils/Log.h"

// Turns a RIFF WAVE source into a format block and a stream of sample bytes. Open picks the
// source, has ReadMMIO fetch the format and Reset find the data chunk; Read then hands the bytes
// out in order, and a further Reset starts them over. The methods share m_ckData.cksize, which
// Reset fills, Read lowers and Close zeroes. Without a successful Open, Reset and Read log and
// fail.
CWaveSoundRead::CWaveSoundRead() : m_pwfx(nullptr), m_hmmio(nullptr), m_ckData(), m_ckRiff() {}

CWaveSoundRead::~CWaveSoundRead()
{
    Close();
    FreeFormat();
}

void CWaveSoundRead::FreeFormat()
{
    std::free(m_pwfx);
    m_pwfx = nullptr;
}

HRESULT CWaveSoundRead::Open(WORD wResourceId, const char* pszName)
{
    FreeFormat();
    Close();

    // A resource that is found wins; otherwise a non-empty name is opened as a file path. With
    // neither, m_hmmio is still null from the Close above, so the open fails below.
    const SoundResource resource = FindSoundResource(wResourceId, pszName);
    if (resource.pData != nullptr)
    {
        MMIOINFO info = {};
        // FOURCC_MEM makes mmio work on pchBuffer itself, so the resource bytes must stay valid
        // until Close.
        info.fccIOProc = FOURCC_MEM;
        info.pchBuffer = static_cast<HPSTR>(const_cast<void*>(resource.pData));
        info.cchBuffer = static_cast<LONG>(resource.dwSize);
        m_hmmio = mmioOpenA(nullptr, &info, MMIO_READWRITE);
    }
    else if (pszName != nullptr && pszName[0] != '\0')
    {
        // MMIO_ALLOCBUF gives the handle the buffer that Read walks by pointer; mmioAdvance needs
        // one.
        m_hmmio = mmioOpenA(const_cast<char*>(pszName), nullptr, MMIO_ALLOCBUF | MMIO_READ);
    }
    if (m_hmmio == nullptr)
    {
        LogPrintf(&g_Log, "  WaveOpenFile error: mmioOpen returned NULL\n");
        return E_FAIL;
    }

    HRESULT hr = ReadMMIO();
    if (FAILED(hr))
        return hr;
    hr = Reset();
    if (FAILED(hr))
    {
        // No data chunk: nothing half-open is kept.
        Close();
        FreeFormat();
    }
    return hr;
}

HRESULT CWaveSoundRead::ReadMMIO()
{
    auto fail = [this](const char* pszFormat, unsigned code) {
        LogPrintf(&g_Log, pszFormat, code);
        FreeFormat();
        Close();
        return E_FAIL;
    };

    MMRESULT mr = mmioDescend(m_hmmio, &m_ckRiff, nullptr, 0);
    if (mr != MMSYSERR_NOERROR)
        return fail("  ReadMMIO error: mmioDescend returned %x\n", mr);
    if (m_ckRiff.ckid != FOURCC_RIFF || m_ckRiff.fccType != mmioFOURCC('W', 'A', 'V', 'E'))
        return fail("  ReadMMIO error: not RIFF/WAVE format\n", 0);

    MMCKINFO ckIn = {};
    ckIn.ckid = mmioFOURCC('f', 'm', 't', ' ');
    mr = mmioDescend(m_hmmio, &ckIn, &m_ckRiff, MMIO_FINDCHUNK);
    if (mr != MMSYSERR_NOERROR)
        return fail("  ReadMMIO error: mmioDescend (MMIO_FINDCHUNK) returned %x\n", mr);

    // PCMWAVEFORMAT is the 16-byte core of WAVEFORMATEX, without cbSize, so a PCM chunk of exactly
    // 16 bytes is accepted.
    PCMWAVEFORMAT pcm = {};
    if (ckIn.cksize < sizeof(PCMWAVEFORMAT))
        return fail("  ReadMMIO error: ckIn.cksize < size of PCMWAVEFORMAT\n", 0);
    if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&pcm), sizeof(pcm)) != static_cast<LONG>(sizeof(pcm)))
        return fail("  ReadMMIO error: mmioRead returned != size of PCMWAVEFORMAT\n", 0);

    if (pcm.wf.wFormatTag == WAVE_FORMAT_PCM)
    {
        m_pwfx = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX)));
        std::memcpy(m_pwfx, &pcm, sizeof(pcm));
        m_pwfx->cbSize = 0;
    }
    else
    {
        // Non-PCM formats follow the core with a WORD counting their extra bytes. A count of 32
        // makes an 18 + 32 = 50 byte block, and m_pwfx + 1 is where those 32 go.
        WORD cbExtraBytes = 0;
        if (mmioRead(m_hmmio, reinterpret_cast<HPSTR>(&cbExtraBytes), sizeof(WORD)) != static_cast<LONG>(sizeof(WORD)))
            return fail("  ReadMMIO error: mmioRead returned != size of WORD\n", 0);
        m_pwfx = static_cast<WAVEFORMATEX*>(std::calloc(1, sizeof(WAVEFORMATEX) + cbExtraBytes));
        std::memcpy(m_pwfx, &pcm, sizeof(pcm));
        m_pwfx->cbSize = cbExtraBytes;
        if (cbExtraBytes != 0 &&
            mmioRead(m_hmmio, reinterpret_cast<HPSTR>(m_pwfx + 1), cbExtraBytes) != static_cast<LONG>(cbExtraBytes))
            return fail("  ReadMMIO error: mmioRead returned != size of cbExtraBytes\n", 0);
    }

    mr = mmioAscend(m_hmmio, &ckIn, 0);
    if (mr != MMSYSERR_NOERROR)
        return fail("  ReadMMIO error: mmioAscend returned %x\n", mr);
    return S_OK;
}

HRESULT CWaveSoundRead::Reset()
{
    // A closed reader fails like mmio on a dead handle, without calling it.
    if (m_hmmio == nullptr)
    {
        LogPrintf(&g_Log, "  WaveStartDataRead error: mmioSeek returned -1\n");
        return E_FAIL;
    }
    // dwDataOffset points at the form type, normally offset 8, so the first chunk starts at 12.
    // Searching from there works wherever Read left the position.
    if (mmioSeek(m_hmmio, static_cast<LONG>(m_ckRiff.dwDataOffset + sizeof(FOURCC)), SEEK_SET) == -1)
    {
        LogPrintf(&g_Log, "  WaveStartDataRead error: mmioSeek returned -1\n");
        return E_FAIL;
    }
    m_ckData = MMCKINFO();
    m_ckData.ckid = mmioFOURCC('d', 'a', 't', 'a');
    const MMRESULT mr = mmioDescend(m_hmmio, &m_ckData, &m_ckRiff, MMIO_FINDCHUNK);
    if (mr != MMSYSERR_NOERROR)
    {
        LogPrintf(&g_Log, "  WaveStartDataRead error: mmioDescend returned %x\n", mr);
        m_ckData.cksize = 0;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CWaveSoundRead::Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead)
{
    *pdwRead = 0;
    if (m_hmmio == nullptr)
    {
        LogPrintf(&g_Log, "  WaveReadFile error: mmioGetInfo returned %x\n", MMSYSERR_INVALHANDLE);
        return E_FAIL;
    }
    MMIOINFO info = {};
    MMRESULT mr = mmioGetInfo(m_hmmio, &info, 0);
    if (mr != MMSYSERR_NOERROR)
    {
        LogPrintf(&g_Log, "  WaveReadFile error: mmioGetInfo returned %x\n", mr);
        return E_FAIL;
    }

    // Stops at the chunk's end: with 100 bytes left, a request for 4096 gives 100. The next call
    // then returns S_OK with *pdwRead 0, which is how the end of the data shows.
    const DWORD dwCount = dwSize < m_ckData.cksize ? dwSize : m_ckData.cksize;
    m_ckData.cksize -= dwCount;
    for (DWORD i = 0; i < dwCount; ++i)
    {
        if (info.pchNext == info.pchEndRead)
        {
            mr = mmioAdvance(m_hmmio, &info, MMIO_READ);
            if (mr != MMSYSERR_NOERROR)
            {
                LogPrintf(&g_Log, "  WaveReadFile error: mmioAdvance returned %x\n", mr);
                return E_FAIL;
            }
            // Nothing new after an advance means the source ended before the size in the chunk
            // header was reached.
            if (info.pchNext == info.pchEndRead)
            {
                LogPrintf(&g_Log, "  WaveReadFile error: mmioinfoIn.pchNext == mmioinfoIn.pchEndRead\n");
                return E_FAIL;
            }
        }
        pBuffer[i] = static_cast<BYTE>(*info.pchNext);
        ++info.pchNext;
    }

    // Hands the moved pchNext back to mmio; without this the next Read would not go on where this
    // one stopped.
    mr = mmioSetInfo(m_hmmio, &info, 0);
    if (mr != MMSYSERR_NOERROR)
    {
        LogPrintf(&g_Log, "  WaveReadFile error: mmioSetInfo returned %x\n", mr);
        return E_FAIL;
    }
    *pdwRead = dwCount;
    return S_OK;
}

void CWaveSoundRead::Close()
{
    if (m_hmmio != nullptr)
        mmioClose(m_hmmio, 0);
    m_hmmio = nullptr;
    m_ckData.cksize = 0;
}

DWORD CWaveSoundRead::GetSize()
{
    // Bytes left, not the total: it is the chunk's full size only between Reset and the first
    // Read.
    return m_ckData.cksize;
}

WAVEFORMATEX CWaveSoundRead::GetFormat()
{
    // Copies just the fixed part; cbSize may count extra bytes, which GetStoredFormat reaches. All
    // zero when no format is stored.
    WAVEFORMATEX format = {};
    if (m_pwfx != nullptr)
        format = *m_pwfx;
    return format;
}

DWORD CWaveSoundRead::GetRemaining()
{
    return 0;
}
