// RIFF WAVE data through the Windows multimedia I/O functions, from a resource
// (read in place through a memory I/O procedure) or from a file.
#pragma once

#include "Audio/SoundRead.h"

class CWaveSoundRead : public CSoundRead
{
public:
    CWaveSoundRead();
    // Closes an open handle and frees the format.
    ~CWaveSoundRead() override;
    CWaveSoundRead(const CWaveSoundRead&) = delete;
    CWaveSoundRead& operator=(const CWaveSoundRead&) = delete;

    HRESULT Open(WORD wResourceId, const char* pszName) override;
    // Seeks to the start of the data chunk.
    HRESULT Reset() override;
    HRESULT Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead) override;
    void Close() override;
    DWORD GetSize() override;
    WAVEFORMATEX GetFormat() override;
    // Always 0: static buffers read a WAVE sound whole.
    DWORD GetRemaining() override;

    // The whole stored format, extra bytes included (null before a good open).
    const WAVEFORMATEX* GetStoredFormat() const { return m_pwfx; }

private:
    // The "RIFF"/"WAVE" header and the "fmt " chunk; on failure the handle is
    // closed and the format freed.
    HRESULT ReadMMIO();
    void FreeFormat();

    WAVEFORMATEX* m_pwfx;  // allocated with its extra bytes behind it
    HMMIO m_hmmio;
    MMCKINFO m_ckData;     // cksize counts the data bytes not yet read
    MMCKINFO m_ckRiff;
};
