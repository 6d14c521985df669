// Stand-in for the audio engine's sound object: the fields and operations the application framework uses.
#pragma once

#include <string>
#include <vector>

#include <windows.h>
#include <mmsystem.h>
#include <dsound.h>

class SoundObject
{
public:
    // Told after each piece of sound data the loader reads.
    class CLoadingProgressHandler
    {
    public:
        virtual ~CLoadingProgressHandler() = default;
        virtual void LoadingStep(int nStep, int nTotal) = 0;
    };

    // The loader's handler; none until the application sets one.
    static CLoadingProgressHandler* s_pLoadingProgressHandler;

    explicit SoundObject(const std::string& strName);
    // Releases the 3D buffer, the buffer and the name.
    ~SoundObject();
    SoundObject(const SoundObject&) = delete;
    SoundObject& operator=(const SoundObject&) = delete;

    // Volume 0 to 100 into the buffer in hundredths of decibels (-10000 for
    // 0). Remembered first; fails without a buffer and, without touching the
    // buffer, while muted.
    HRESULT SetVolume(int nVolume);
    // Stops the buffer unless already stopped, rewinds it, clears playing.
    void Stop();
    // Per frame: distance attenuation and audibility (nothing to follow yet).
    void Update();

    IDirectSoundBuffer* m_pBuffer;
    IDirectSound3DBuffer* m_p3DBuffer;
    std::string m_strName;
    bool m_bPlaying;
    bool m_bStopped;
    bool m_bMuted;
    // The volume last asked for, restored on unmuting.
    int m_nVolume;
};

// Every sound object that exists, for the per-frame update and the mute.
extern std::vector<SoundObject*> g_SoundObjects;

// Mutes every sound, or restores the remembered volume of muted ones.
void ToggleMuteAllSounds();
