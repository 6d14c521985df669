// One sound held whole in a static secondary DirectSound buffer: a WAVE or Ogg
// resource or file decoded once at load, played once, n times or looped, with
// a volume in percent and a mute switch. Every object is also in one
// process-wide list, over which the application mutes and updates all sounds.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

class CSoundRead;

class SoundObject
{
public:
    // Told after each piece of sound data the loader reads, so the loading
    // screen can move on while a long sound decodes.
    class CLoadingProgressHandler
    {
    public:
        virtual ~CLoadingProgressHandler() = default;
        virtual void OnLoadingProgress(int nItem, int nTotal) = 0;
    };

    // The loader's handler; none until the application sets one.
    static CLoadingProgressHandler* s_pLoadingProgressHandler;

    // Reader kinds of Create.
    enum
    {
        READER_WAVE = 0,
        READER_OGG = 1
    };

    // Empty, volume range 0..100 at volume 100; joins the process-wide list.
    SoundObject();
    // Deletes the reader, releases the buffer and leaves the list.
    ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // Loads the sound (resource wResourceId, or the resource or file pszName)
    // into a new buffer and closes the reader. An empty name becomes
    // "Sound id <wResourceId>".
    HRESULT Create(WORD wResourceId, const char* pszName, int nReaderKind);
    HRESULT CreateStaticBuffer(WORD wResourceId, const char* pszName, int nReaderKind);
    // Decodes the whole sound into the buffer.
    HRESULT FillBuffer();
    // Restores and refills a lost buffer.
    HRESULT RestoreBuffers();
    // Plays once or looped; a buffer that plays already keeps playing.
    HRESULT PlayBuffer(bool bLoop);
    // Plays nCount times in a row (Update starts each next round).
    HRESULT PlayBuffer(int nCount);
    void Stop();
    // Percent of the volume range; remembered first. E_FAIL without a buffer
    // and, without touching the buffer, while muted.
    HRESULT SetVolume(int nPercent);
    // Once per frame: starts the next round of a counted play.
    void Update();
    // Silences the buffer, or gives it the stored volume back.
    void ToggleMute();

    IDirectSoundBuffer* m_pDSBuffer;
    DWORD m_dwBufferSize;
    float m_fLength; // seconds
    CSoundRead* m_pSoundRead;
    bool m_bPlaying;
    std::string m_strName;
    int m_nMinVolume;
    int m_nMaxVolume;
    int m_nVolume; // the percentage last asked for
    bool m_bMuted;
    int m_nPlayCount; // rounds still to play
    bool m_bLoop;

private:
    bool m_bReaderOpen; // the reader is closed right after loading
    HRESULT Play(bool bLoop, int nCount);
};

// Every sound object that exists, in creation order.
extern std::vector<SoundObject*> g_SoundObjects;

// Mutes every sound, or gives the muted ones their stored volume back;
// returns how many objects there are.
int ToggleMuteAllSounds();
