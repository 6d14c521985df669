// The music start-up: the tracks the music player gets, and the fade-in of
// picture, sounds and music over the first seconds of the run.
#include "VellumarApp.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Audio/MusicFileCheck.h"
#include "Audio/MusicPlayer.h"
#include "Audio/MusicPlaylist.h"
#include "Utils/Registry.h"
#include "Utils/Timer.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
// The picture fades in from the fade colour over this many seconds.
const double kFadeInSeconds = 3.0;
const double kPi = 3.14159265358979323846;
const char kBuiltInTrack[] = "Music01.ogg";
const char kPlayListValue[] = "PlayList";
// Music track kinds: our Ogg stream, or whatever DirectShow can play.
const int kTrackOgg = 1;
const int kTrackDirectShow = 2;
// Set while the camera is steered by hand: the sounds then keep their level.
const char kControlledCameraKey[] = "ControlledCamera.Enable";
} // namespace

HRESULT CVellumarApp::FrameMove()
{
    const bool bFirstFrame = m_bFirstFrameMove;
    if (bFirstFrame)
        m_nMusicVolume = GetIntSetting("MusicVolumePercentage");
    m_bFirstFrameMove = false;

    // Seconds since the scene started, on the framework's application timer.
    // The framework sets that timer back to 0 only once the first frame has
    // been drawn, so the first frame is the start. A clock a little below 0
    // starts the fades at 0 (a negative share would be a garbage volume).
    const double t = bFirstFrame ? 0.0 : std::max(0.0, m_pAppTimer->GetTime());
    const float fFade = t < kFadeInSeconds ? static_cast<float>(std::sin((t / kFadeInSeconds) * kPi * 0.5)) : 1.0f;
    // Full level once the time is over, however long the last frame took:
    // a frame that jumps past the end would otherwise leave the splash
    // picture faintly over every later frame. The camera shots take the
    // picture's level over in the frame's drawing.
    m_fFadeLevel = fFade;

    if (t < kFadeInSeconds)
    {
        // Sounds and music rise over the first seconds; the music starts on
        // the first frame, silent.
        const double x = t / kFadeInSeconds;
        if (m_bSoundsReady)
            SetSoundsVolume(static_cast<DWORD>(x * 100.0), false);
        if (m_bMusicReady && m_pMusicPlayer != nullptr)
        {
            m_pMusicPlayer->SetVolume(static_cast<int>(static_cast<float>(static_cast<unsigned>(m_nMusicVolume)) * fFade));
            if (m_bMusicToStart)
            {
                m_pMusicPlayer->SetVolume(0);
                const bool bUsePlaylist = GetIntSetting("UsePlaylist") != 0;
                m_pMusicPlayer->Play(!bUsePlaylist, false);
                m_bMusicToStart = false;
            }
        }
    }
    else
    {
        // The scene sounds fade out and in with every shot, unless the
        // camera is steered by hand.
        if (*m_Tuning.GetValueRef(kControlledCameraKey) <= 0.0f)
            SetSoundsVolume(static_cast<DWORD>(m_CameraSelector.GetBrightness() * 100.0f), false);
        if (m_pMusicPlayer != nullptr)
            m_pMusicPlayer->SetVolume(m_nMusicVolume);
    }
    if (m_pMusicPlayer != nullptr)
        m_pMusicPlayer->Update();
    return S_OK;
}

void CVellumarApp::InitSound()
{
    CScreensaverApp::InitSound();
    if (!m_bMusicReady)
        return;
    if (GetIntSetting("UsePlaylist") == 0)
    {
        m_pMusicPlayer->AddTrack(kBuiltInTrack, 0, kTrackOgg, 0, 100);
        return;
    }
    // The user's list: one path a line; files that are gone are left out,
    // each with a line in the log. The tracks open one at a time as they
    // come to play: a list of thousands of files costs no more than one.
    std::string strText;
    RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), kPlayListValue, strText, true);
    MusicPlaylist playlist;
    std::vector<std::string> skipped;
    playlist.Parse("", strText, &skipped);
    for (const std::string& strLine : skipped)
        LogSkippedMusic(strLine, MusicFileProblem(strLine));
    for (size_t i = 0; i < playlist.GetCount(); ++i)
    {
        const std::string strEntry = playlist.GetEntry(i);
        // Any case: "SONG.OGG" is an Ogg file too.
        const int nKind = PathHasExtension(strEntry, "ogg") ? kTrackOgg : kTrackDirectShow;
        m_pMusicPlayer->AddTrackOpenedWhenPlayed(strEntry, 0, nKind, 0, 100);
    }
}
