// Plays into whatever sound device Wine has, for tests/Audio/playback.sh to
// record: a static WAVE tone (1000 Hz, looped) for about a second, a pause, a
// streamed Ogg tone (880 Hz, looped, longer than its ring) for about two
// seconds, then stays silent with everything still open before it exits.
// Wine's mixer can stall for a while when a sound server is slow to start, so
// every wait is measured in device time: how far a silent looping buffer's
// play cursor has moved. Prints what it did; exits 0 only when all worked.
#include <cstdio>

#include <windows.h>

#include "Audio/DirectSoundSetup.h"
#include "Audio/OggStream.h"
#include "Audio/SoundObject.h"
#include "Utils/Log.h"

namespace
{
// A second of silence, looping: its play cursor is the device's clock.
class DeviceClock
{
public:
    bool Start()
    {
        WAVEFORMATEX format = PrimaryBufferFormat();
        DSBUFFERDESC description = {};
        description.dwSize = sizeof(description);
        description.dwFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_GLOBALFOCUS;
        description.dwBufferBytes = format.nAvgBytesPerSec;
        description.lpwfxFormat = &format;
        if (FAILED(g_pDS->CreateSoundBuffer(&description, &m_pBuffer, nullptr)))
            return false;
        void* pData = nullptr;
        DWORD dwBytes = 0;
        if (SUCCEEDED(m_pBuffer->Lock(0, 0, &pData, &dwBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER)))
        {
            ZeroMemory(pData, dwBytes);
            m_pBuffer->Unlock(pData, dwBytes, nullptr, 0);
        }
        return SUCCEEDED(m_pBuffer->Play(0, 0, DSBPLAY_LOOPING));
    }
    ~DeviceClock()
    {
        if (m_pBuffer != nullptr)
        {
            m_pBuffer->Stop();
            m_pBuffer->Release();
        }
    }
    // Milliseconds of sound the device has played since the start.
    DWORD Now()
    {
        DWORD dwPlay = 0;
        m_pBuffer->GetCurrentPosition(&dwPlay, nullptr);
        m_dwTotal += dwPlay >= m_dwLast ? dwPlay - m_dwLast : 176400 - m_dwLast + dwPlay;
        m_dwLast = dwPlay;
        return static_cast<DWORD>(m_dwTotal / 176.4);
    }
    // Waits for dwMilliseconds of device time (at most a minute of wall time).
    bool Hold(DWORD dwMilliseconds)
    {
        const DWORD dwStart = Now();
        const DWORD dwWallStart = GetTickCount();
        while (Now() - dwStart < dwMilliseconds)
        {
            if (GetTickCount() - dwWallStart > 60000)
                return false;
            Sleep(5);
        }
        return true;
    }

private:
    IDirectSoundBuffer* m_pBuffer = nullptr;
    DWORD m_dwLast = 0;
    unsigned long long m_dwTotal = 0;
};

int Fail(const char* pszWhat)
{
    std::printf("%s\n%s", pszWhat, g_Log.GetText().c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: PlaybackProgram <tone.wav> <tone.ogg>\n");
        return 2;
    }
    HWND hWnd = CreateWindowExA(0, "STATIC", "playback", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (InitDirectSound(hWnd) != S_OK)
        return Fail("InitDirectSound failed");
    DeviceClock clock;
    if (!clock.Start() || !clock.Hold(500))
        return Fail("the device does not play");
    std::printf("device playing\n");

    SoundObject sound;
    if (FAILED(sound.Create(0, argv[1], SoundObject::READER_WAVE)) || FAILED(sound.PlayBuffer(true)))
        return Fail("static sound failed");
    std::printf("static tone playing\n");
    if (!clock.Hold(1000))
        return Fail("the device stopped");
    sound.Stop();
    if (!clock.Hold(800))
        return Fail("the device stopped");

    COggStream stream;
    if (!stream.Init() || !stream.Open(0, argv[2]))
        return Fail("stream failed");
    stream.Play(true);
    std::printf("streamed tone playing\n");
    if (!clock.Hold(2000))
        return Fail("the device stopped");
    if (!stream.IsPlaying())
        return Fail("the stream stopped by itself");
    stream.Stop();
    std::printf("stopped\n");
    // Silence, with the stream and the device still open.
    if (!clock.Hold(1500))
        return Fail("the device stopped");
    return 0;
}
