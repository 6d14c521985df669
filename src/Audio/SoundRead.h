// The interface of the sound file readers: a sound stored as a resource of the
// program or as a file, turned into PCM for DirectSound. The static sound
// buffers read a sound whole; the Ogg stream reads block by block and rewinds
// to loop.
#pragma once

#include <windows.h>
#include <mmsystem.h>

class CSoundRead
{
public:
    virtual ~CSoundRead() = default;
    // Opens the RCDATA resource wResourceId (or, when it is 0, the resource
    // called pszName), else the file pszName. Failures are logged; E_FAIL.
    virtual HRESULT Open(WORD wResourceId, const char* pszName) = 0;
    // Back to the first sample.
    virtual HRESULT Reset() = 0;
    // Up to dwSize bytes of PCM into pBuffer; *pdwRead says how many came.
    virtual HRESULT Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead) = 0;
    // Lets go of the source; Reset and Read fail afterwards.
    virtual void Close() = 0;
    // Bytes of PCM data (for a WAVE reader: bytes not yet read).
    virtual DWORD GetSize() = 0;
    // The first 18 bytes of the format; extra format bytes are not copied.
    virtual WAVEFORMATEX GetFormat() = 0;
    // What is left to decode; 0 at the end of the data.
    virtual DWORD GetRemaining() = 0;
};
