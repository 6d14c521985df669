// A DirectSound device and secondary buffer of our own, for what Wine's
// device never does: a buffer that is lost (another program took the sound
// device) and a device that refuses to restore it for a while. The buffer
// keeps its bytes, records where each lock was asked for, and reports the
// play cursor the test sets.
#pragma once

#include <vector>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

namespace AudioTest
{
// Counts its references like a real buffer and deletes itself at the last Release, so it must be
// created with new. While m_bLost is set, Lock and Play fail with DSERR_BUFFERLOST; a successful
// Restore ends that.
class FakeSoundBuffer final : public IDirectSoundBuffer
{
public:
    explicit FakeSoundBuffer(const DSBUFFERDESC& desc) : m_Bytes(desc.dwBufferBytes), m_dwFlags(desc.dwFlags) {}

    // How the test drives it.
    bool m_bLost = false;
    int m_nRestoresRefused = 0; // restores that fail before one succeeds
    DWORD m_dwPlayCursor = 0;
    // Offsets as the caller passed them, including those of locks that failed and of locks from
    // the write cursor, where the offset is not used.
    std::vector<DWORD> m_LockOffsets;
    std::vector<DWORD> m_LockFlags;
    bool m_bPlaying = false;
    // Sized once from the description. Lock hands out pointers into it, so resizing it would leave
    // them dangling.
    std::vector<BYTE> m_Bytes;

    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return ++m_nRefs; }
    STDMETHOD_(ULONG, Release)() override
    {
        // The count is copied because the member is gone once the object has deleted itself.
        const ULONG n = --m_nRefs;
        if (n == 0)
            delete this;
        return n;
    }
    STDMETHOD(GetCaps)(LPDSBCAPS pCaps) override
    {
        pCaps->dwFlags = m_dwFlags;
        pCaps->dwBufferBytes = static_cast<DWORD>(m_Bytes.size());
        return DS_OK;
    }
    // Both cursors report the same position, and either pointer may be null.
    STDMETHOD(GetCurrentPosition)(LPDWORD pdwPlay, LPDWORD pdwWrite) override
    {
        if (pdwPlay != nullptr)
            *pdwPlay = m_dwPlayCursor;
        if (pdwWrite != nullptr)
            *pdwWrite = m_dwPlayCursor;
        return DS_OK;
    }
    STDMETHOD(GetFormat)(LPWAVEFORMATEX, DWORD, LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(GetVolume)(LPLONG pVolume) override
    {
        *pVolume = m_nVolume;
        return DS_OK;
    }
    STDMETHOD(GetPan)(LPLONG) override { return E_NOTIMPL; }
    STDMETHOD(GetFrequency)(LPDWORD) override { return E_NOTIMPL; }
    // Playing is reported as looping whatever flags Play was given. A lost buffer can still report
    // that it plays, since losing it does not touch m_bPlaying.
    STDMETHOD(GetStatus)(LPDWORD pStatus) override
    {
        *pStatus = (m_bPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0) | (m_bLost ? DSBSTATUS_BUFFERLOST : 0);
        return DS_OK;
    }
    STDMETHOD(Initialize)(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
    STDMETHOD(Lock)(DWORD dwOffset, DWORD dwBytes, LPVOID* ppFirst, LPDWORD pdwFirst, LPVOID* ppSecond,
                    LPDWORD pdwSecond, DWORD dwFlags) override
    {
        // Recorded before the lost check, so a test also sees the attempts that were refused.
        m_LockOffsets.push_back(dwOffset);
        m_LockFlags.push_back(dwFlags);
        if (m_bLost)
            return DSERR_BUFFERLOST;
        if ((dwFlags & DSBLOCK_FROMWRITECURSOR) != 0)
            dwOffset = m_dwPlayCursor;
        const DWORD dwSize = static_cast<DWORD>(m_Bytes.size());
        // Splits a lock that runs over the end: with 1000 bytes, offset 900 and length 300, the
        // first part is 100 bytes at 900 and the second 200 bytes at the start. The offset must
        // lie inside the buffer, as the subtraction is unsigned, and the length must not exceed
        // the buffer's size.
        const DWORD dwFirst = dwBytes < dwSize - dwOffset ? dwBytes : dwSize - dwOffset;
        *ppFirst = m_Bytes.data() + dwOffset;
        *pdwFirst = dwFirst;
        // Null when nothing wraps, with a second length of 0.
        if (ppSecond != nullptr)
            *ppSecond = dwBytes > dwFirst ? m_Bytes.data() : nullptr;
        if (pdwSecond != nullptr)
            *pdwSecond = dwBytes - dwFirst;
        return DS_OK;
    }
    STDMETHOD(Play)(DWORD, DWORD, DWORD) override
    {
        if (m_bLost)
            return DSERR_BUFFERLOST;
        m_bPlaying = true;
        return DS_OK;
    }
    // No time passes in this buffer: the cursor moves only here or when the test sets it.
    STDMETHOD(SetCurrentPosition)(DWORD dwPosition) override
    {
        m_dwPlayCursor = dwPosition;
        return DS_OK;
    }
    STDMETHOD(SetFormat)(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
    STDMETHOD(SetVolume)(LONG nVolume) override
    {
        m_nVolume = nVolume;
        return DS_OK;
    }
    STDMETHOD(SetPan)(LONG) override { return E_NOTIMPL; }
    STDMETHOD(SetFrequency)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Stop)() override
    {
        m_bPlaying = false;
        return DS_OK;
    }
    // Nothing to copy back, since the caller wrote straight into m_Bytes.
    STDMETHOD(Unlock)(LPVOID, DWORD, LPVOID, DWORD) override { return DS_OK; }
    STDMETHOD(Restore)() override
    {
        // With 2 refusals set, two calls fail and the third succeeds.
        if (m_nRestoresRefused > 0)
        {
            --m_nRestoresRefused;
            return DSERR_BUFFERLOST;
        }
        // Only the lost mark is cleared; bytes, cursor and playing state stay as they were.
        m_bLost = false;
        return DS_OK;
    }

private:
    ULONG m_nRefs = 1;
    DWORD m_dwFlags;
    LONG m_nVolume = 0;
};

// Hands out one FakeSoundBuffer, kept for the test to drive.
class FakeSoundDevice : public IDirectSound8
{
public:
    // The buffer created last. This pointer holds no reference, so it is valid only until the
    // buffer's user releases it for the last time.
    FakeSoundBuffer* m_pBuffer = nullptr;

    STDMETHOD(QueryInterface)(REFIID, void** ppv) override
    {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed counts: releasing the device never destroys it, and its lifetime stays with the test.
    STDMETHOD_(ULONG, AddRef)() override { return 2; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(CreateSoundBuffer)(LPCDSBUFFERDESC pDesc, LPDIRECTSOUNDBUFFER* ppBuffer, LPUNKNOWN) override
    {
        // The one reference a new buffer starts with goes to the caller, who must release it.
        m_pBuffer = new FakeSoundBuffer(*pDesc);
        *ppBuffer = m_pBuffer;
        return DS_OK;
    }
    STDMETHOD(GetCaps)(LPDSCAPS) override { return E_NOTIMPL; }
    STDMETHOD(DuplicateSoundBuffer)(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER*) override { return E_NOTIMPL; }
    STDMETHOD(SetCooperativeLevel)(HWND, DWORD) override { return DS_OK; }
    STDMETHOD(Compact)() override { return DS_OK; }
    STDMETHOD(GetSpeakerConfig)(LPDWORD) override { return E_NOTIMPL; }
    STDMETHOD(SetSpeakerConfig)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(Initialize)(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }
    STDMETHOD(VerifyCertification)(LPDWORD) override { return E_NOTIMPL; }
};
} // namespace AudioTest
