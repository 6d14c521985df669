// Ogg Vorbis through libvorbisfile, decoded to 16-bit little-endian PCM. The
// decoder reads through callbacks of ours both over a resource in memory and
// over a file, so no C run-time FILE crosses into the library.
#pragma once

#include <cstdio>

#include <vorbis/vorbisfile.h>

#include "Audio/SoundRead.h"

class COggSoundRead : public CSoundRead
{
public:
    // The memory source behind the decoder when it reads a resource.
    struct MemorySource
    {
        const BYTE* pData;
        DWORD dwSize;
        DWORD dwPosition;
    };

    COggSoundRead();
    // As Close.
    ~COggSoundRead() override;
    COggSoundRead(const COggSoundRead&) = delete;
    COggSoundRead& operator=(const COggSoundRead&) = delete;

    HRESULT Open(WORD wResourceId, const char* pszName) override;
    HRESULT Reset() override;
    // Fills the whole request unless the stream ends.
    HRESULT Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead) override;
    void Close() override;
    DWORD GetSize() override;
    WAVEFORMATEX GetFormat() override;
    DWORD GetRemaining() override;

    // Seconds decoded so far and in the whole stream (0 when not open).
    double GetPositionSeconds();
    double GetDurationSeconds();

    // The memory callbacks, reachable for tests.
    static size_t MemoryRead(void* pDestination, size_t nSize, size_t nCount, void* pSource);
    static int MemorySeek(void* pSource, ogg_int64_t nOffset, int nOrigin);
    static int MemoryClose(void* pSource);
    static long MemoryTell(void* pSource);

private:
    bool IsOpen() const { return m_bDecoderOpen; }

    OggVorbis_File m_VorbisFile;
    ov_callbacks m_Callbacks;
    MemorySource m_Memory;
    DWORD m_dwTotalSize;
    WAVEFORMATEX m_Format;
    bool m_bFromResource;
    FILE* m_pFile;
    bool m_bDecoderOpen;
};
