// Ogg reader. A resource is decoded in place through memory callbacks; a file
// through FILE callbacks of this module, so the C run time that opened the
// file is the one that reads it. A seek never leaves the source's bounds, so
// the remaining size of the memory source cannot wrap around.
#include "Audio/OggSoundRead.h"

#include <cstring>

#include "Audio/SoundResource.h"
#include "Utils/Log.h"

namespace
{
size_t FileRead(void* pDestination, size_t nSize, size_t nCount, void* pFile)
{
    return std::fread(pDestination, nSize, nCount, static_cast<FILE*>(pFile));
}

int FileSeek(void* pFile, ogg_int64_t nOffset, int nOrigin)
{
    return _fseeki64(static_cast<FILE*>(pFile), nOffset, nOrigin);
}

// ov_clear calls this while the reader still holds m_pFile, and Close calls fclose afterwards.
// Closing the file here as well would close it twice.
int FileClose(void* /*pFile*/)
{
    return 0; // the reader closes its own file
}

long FileTell(void* pFile)
{
    return static_cast<long>(_ftelli64(static_cast<FILE*>(pFile)));
}

// The members are filled by position, in libvorbisfile's order: read, seek, close, tell.
const ov_callbacks kFileCallbacks = {FileRead, FileSeek, FileClose, FileTell};
const ov_callbacks kMemoryCallbacks = {COggSoundRead::MemoryRead, COggSoundRead::MemorySeek,
                                       COggSoundRead::MemoryClose, COggSoundRead::MemoryTell};
const DWORD kReadPiece = 4096;
} // namespace

size_t COggSoundRead::MemoryRead(void* pDestination, size_t nSize, size_t nCount, void* pSource)
{
    MemorySource* pMemory = static_cast<MemorySource*>(pSource);
    // With size 10 and position 8, a request for 4 bytes copies 2 and moves to 10; the next one
    // returns 0, which the decoder takes as the end of the data.
    const size_t nLeft = pMemory->dwPosition < pMemory->dwSize ? pMemory->dwSize - pMemory->dwPosition : 0;
    size_t nBytes = nSize * nCount;
    if (nBytes > nLeft)
        nBytes = nLeft;
    std::memcpy(pDestination, pMemory->pData + pMemory->dwPosition, nBytes);
    pMemory->dwPosition += static_cast<DWORD>(nBytes);
    // This is a count of bytes, equal to fread's count of items because libvorbisfile asks for
    // items of one byte.
    return nBytes;
}

// Works in signed 64 bits, so a target before the start shows as negative and is refused with the
// position unchanged. With size 100, -10 from the end gives 90, and 20 more from there is held at
// 100. Success returns the new position, not fseek's 0; failure is -1.
int COggSoundRead::MemorySeek(void* pSource, ogg_int64_t nOffset, int nOrigin)
{
    MemorySource* pMemory = static_cast<MemorySource*>(pSource);
    ogg_int64_t nPosition = pMemory->dwPosition;
    switch (nOrigin)
    {
    case SEEK_SET:
        nPosition = nOffset;
        break;
    case SEEK_END:
        nPosition = static_cast<ogg_int64_t>(pMemory->dwSize) + nOffset;
        break;
    case SEEK_CUR:
        nPosition += nOffset;
        break;
    default:
        return -1;
    }
    if (nPosition < 0)
        return -1;
    // Past the end is the end: the position never exceeds the size.
    if (nPosition > static_cast<ogg_int64_t>(pMemory->dwSize))
        nPosition = pMemory->dwSize;
    pMemory->dwPosition = static_cast<DWORD>(nPosition);
    return static_cast<int>(pMemory->dwPosition);
}

int COggSoundRead::MemoryClose(void* /*pSource*/)
{
    return 0;
}

long COggSoundRead::MemoryTell(void* pSource)
{
    return static_cast<long>(static_cast<MemorySource*>(pSource)->dwPosition);
}

COggSoundRead::COggSoundRead()
    : m_VorbisFile(), m_Callbacks(kMemoryCallbacks), m_Memory(), m_dwTotalSize(0), m_Format(),
      m_bFromResource(false), m_pFile(nullptr), m_bDecoderOpen(false)
{
}

COggSoundRead::~COggSoundRead()
{
    Close();
}

// Tries the resource first and the name as a file only when no resource is found; a resource that
// is found but cannot be decoded does not fall back to the file. Closing first lets one reader be
// opened again for other music.
HRESULT COggSoundRead::Open(WORD wResourceId, const char* pszName)
{
    Close();
    const SoundResource resource = FindSoundResource(wResourceId, pszName);
    if (resource.bFound)
    {
        if (resource.pData == nullptr)
        {
            LogPrintf(&g_Log, "  CCOggSoundRead::LockResource error: returned NULL\n");
            return E_FAIL;
        }
        m_Memory.pData = static_cast<const BYTE*>(resource.pData);
        m_Memory.dwSize = resource.dwSize;
        m_Memory.dwPosition = 0;
        m_bFromResource = true;
        m_Callbacks = kMemoryCallbacks;
        // The decoder keeps the address of m_Memory and reads through it until ov_clear, so the
        // reader must stay where it is in memory.
        const int nResult = ov_open_callbacks(&m_Memory, &m_VorbisFile, nullptr, 0, m_Callbacks);
        if (nResult < 0)
        {
            LogPrintf(&g_Log, "  CCOggSoundRead::Open error: ov_open_callbacks returned %i\n", nResult);
            m_bFromResource = false;
            return E_FAIL;
        }
    }
    else
    {
        // The order matters: fopen is reached only with a non-empty name, and on failure m_pFile
        // is left null for Close.
        if (pszName == nullptr || pszName[0] == '\0' || (m_pFile = std::fopen(pszName, "rb")) == nullptr)
        {
            LogPrintf(&g_Log, "  CCOggSoundRead::Open error: fopen call failed\n");
            return E_FAIL;
        }
        m_Callbacks = kFileCallbacks;
        const int nResult = ov_open_callbacks(m_pFile, &m_VorbisFile, nullptr, 0, m_Callbacks);
        if (nResult < 0)
        {
            LogPrintf(&g_Log, "  CCOggSoundRead::Open error: ov_open returned %i\n", nResult);
            // After a failed open the decoder has not taken over the file and m_bDecoderOpen is
            // still false, so the file is closed here and ov_clear is not called.
            std::fclose(m_pFile);
            m_pFile = nullptr;
            return E_FAIL;
        }
    }
    m_bDecoderOpen = true;

    const vorbis_info* pInfo = ov_info(&m_VorbisFile, -1);
    m_Format = WAVEFORMATEX();
    m_Format.wFormatTag = WAVE_FORMAT_PCM;
    m_Format.nChannels = static_cast<WORD>(pInfo->channels);
    m_Format.nSamplesPerSec = static_cast<DWORD>(pInfo->rate);
    // Must agree with the sample size of 2 bytes that Read passes to ov_read. Stereo at 44100 Hz
    // thus gives a block of 4 bytes and 176400 bytes a second.
    m_Format.wBitsPerSample = 16;
    m_Format.nBlockAlign = static_cast<WORD>(m_Format.nChannels * 2);
    m_Format.nAvgBytesPerSec = m_Format.nBlockAlign * m_Format.nSamplesPerSec;
    m_Format.cbSize = 0;
    const ogg_int64_t nSamples = ov_pcm_total(&m_VorbisFile, -1);
    // The count is in samples per channel: 132300 of them, three seconds at 44100 Hz, make 529200
    // bytes in stereo. An error from ov_pcm_total is negative and gives size 0.
    m_dwTotalSize = nSamples > 0 ? static_cast<DWORD>(nSamples * m_Format.nBlockAlign) : 0;
    return S_OK;
}

HRESULT COggSoundRead::Reset()
{
    if (!IsOpen())
    {
        LogPrintf(&g_Log, "  COggSoundRead::Reset error: no stream is open\n");
        return E_FAIL;
    }
    if (m_bFromResource)
        m_Memory.dwPosition = 0;
    else if (m_pFile != nullptr)
        _fseeki64(m_pFile, 0, SEEK_SET);
    const int nResult = ov_pcm_seek(&m_VorbisFile, 0);
    if (nResult != 0)
    {
        LogPrintf(&g_Log, "  COggSoundRead::Reset error: ov_pcm_seek returned %i\n", nResult);
        return E_FAIL;
    }
    return S_OK;
}

// The end of the stream is S_OK with a short count, or with 0 when nothing was left, which
// COggStream::FillBuffer takes as the end of the data. A decoder error is E_FAIL, with the bytes
// decoded before it still reported.
HRESULT COggSoundRead::Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead)
{
    *pdwRead = 0;
    if (!IsOpen())
    {
        LogPrintf(&g_Log, "  COggSoundRead::Read error: error in the stream\n");
        return E_FAIL;
    }
    DWORD dwRead = 0;
    // ov_read may return less than it was asked for, so the loop goes on from what has arrived. If
    // each call fills its piece, 10000 bytes are fetched as 4096, 4096 and 1808.
    while (dwRead < dwSize)
    {
        DWORD dwWant = dwSize - dwRead;
        if (dwWant > kReadPiece)
            dwWant = kReadPiece;
        int nBitstream = 0;
        const long nResult = ov_read(&m_VorbisFile, reinterpret_cast<char*>(pBuffer + dwRead), static_cast<int>(dwWant),
                                     0 /* little-endian */, 2 /* 16-bit */, 1 /* signed */, &nBitstream);
        if (nResult == 0)
            break;
        if (nResult < 0)
        {
            LogPrintf(&g_Log, "  COggSoundRead::Read error: error in the stream\n");
            *pdwRead = dwRead;
            return E_FAIL;
        }
        dwRead += static_cast<DWORD>(nResult);
    }
    *pdwRead = dwRead;
    return S_OK;
}

// The decoder is cleared first, while the memory source or file it reads from still exists. The
// flag keeps ov_clear away from a decoder that was never opened, so repeated calls do nothing
// more. Size and format keep the last stream's values.
void COggSoundRead::Close()
{
    if (m_bDecoderOpen)
        ov_clear(&m_VorbisFile);
    m_bDecoderOpen = false;
    m_Memory = MemorySource();
    m_bFromResource = false;
    if (m_pFile != nullptr)
        std::fclose(m_pFile);
    m_pFile = nullptr;
}

DWORD COggSoundRead::GetSize()
{
    return m_dwTotalSize;
}

WAVEFORMATEX COggSoundRead::GetFormat()
{
    return m_Format;
}

// Counts samples per channel, not bytes as GetSize does; COggStream only compares it with 0. An
// error from either call also gives 0 and so looks like the end of the data.
DWORD COggSoundRead::GetRemaining()
{
    if (!IsOpen())
        return 0;
    const ogg_int64_t nTotal = ov_pcm_total(&m_VorbisFile, -1);
    const ogg_int64_t nPosition = ov_pcm_tell(&m_VorbisFile);
    if (nTotal < 0 || nPosition < 0 || nPosition >= nTotal)
        return 0;
    return static_cast<DWORD>(nTotal - nPosition);
}

// This is the decoder's position. While streaming it runs ahead of what is heard by the music
// still queued in the ring.
double COggSoundRead::GetPositionSeconds()
{
    return IsOpen() ? ov_time_tell(&m_VorbisFile) : 0.0;
}

double COggSoundRead::GetDurationSeconds()
{
    if (!IsOpen())
        return 0.0;
    // ov_time_total reports an error as a negative number, which becomes 0 below.
    const double fTotal = ov_time_total(&m_VorbisFile, -1);
    return fTotal > 0.0 ? fTotal : 0.0;
}
