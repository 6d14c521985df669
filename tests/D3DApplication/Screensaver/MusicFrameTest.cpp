// The product's frame update for the music: started silent on the first
// frame, raised along the three-second fade, then held at the setting read on
// the first frame; nothing started while the music is off. After the fade the
// scene sounds follow the camera shots' fade unless the camera is steered by
// hand. Times are the application timer's, on the test-mode clock.
#include <gtest/gtest.h>

#include <cmath>

#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "Scene/Camera.h"
#include "TestMusicTrack.h"
#include "TestVellumarApp.h"
#include "Utils/Timer.h"
#include "Utils/Timers/GlobalDebugTimer.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
// The test-mode clock for the application built meanwhile: its application
// timer then reads the global debug timer.
class TestModeClock
{
public:
    TestModeClock() : m_nSavedMode(g_TimerMode)
    {
        g_TimerMode = 1;
        SetTime(0.0);
    }
    ~TestModeClock() { g_TimerMode = m_nSavedMode; }
    void SetTimeExact(double dSeconds) { SetTime(dSeconds); }

private:
    static void SetTime(double dSeconds)
    {
        static_cast<CGlobalDebugTimer*>(GetGlobalTimer())->SetTimeExact(dSeconds);
    }
    int m_nSavedMode;
};

TEST(MusicFrames, TheMusicStartsSilentAndRisesOverTheFadeIn)
{
    const struct
    {
        bool bMusicOn;
        int nUsePlaylist;
    } runs[] = {{true, 0}, {true, 1}, {false, 0}};
    for (const auto& run : runs)
    {
        SCOPED_TRACE(::testing::Message() << "music " << run.bMusicOn << ", UsePlaylist " << run.nUsePlaylist);
        TestModeClock clock;
        TestVellumarApp app("", "VellumarMusicFrameTest");
        app.m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(100);
        app.m_Settings.GetNode("UsePlaylist") = SettingsEntry(run.nUsePlaylist);
        app.m_bMusicReady = run.bMusicOn;
        app.m_pMusicPlayer = new CMusicPlayer();
        TestMusicTrack* pTrack = new TestMusicTrack();
        app.m_pMusicPlayer->AppendTrack(pTrack);

        // The first frame is the start, whatever the timer reads before the
        // framework sets it back to 0: still silent.
        clock.SetTimeExact(5.0);
        EXPECT_EQ(app.FrameMove(), S_OK);
        app.m_pAppTimer->SetTime(0.0f); // as the framework does after the first frame
        if (!run.bMusicOn)
        {
            EXPECT_EQ(app.m_pMusicPlayer->GetPlayingTrack(), -1) << "nothing starts while the music is off";
            EXPECT_EQ(pTrack->m_nVolume, 0);
            app.ReleaseSounds();
            continue;
        }
        EXPECT_EQ(app.m_pMusicPlayer->GetPlayingTrack(), 0) << "started on the first frame";
        EXPECT_EQ(pTrack->m_nVolume, 0);
        // Looped for the built-in track; a playlist track is followed by
        // its stop and the next track.
        EXPECT_EQ(app.m_pMusicPlayer->GetQueuedCommands().empty(), run.nUsePlaylist == 0);

        // sin(t / 3 x pi / 2) of the setting, truncated.
        const struct
        {
            double t;
            int nVolume;
        } frames[] = {{0.3, 15}, {1.5, 70}, {2.7, 98}, {3.0, 100}, {10.0, 100}};
        for (const auto& frame : frames)
        {
            clock.SetTimeExact(5.0 + frame.t);
            app.FrameMove();
            EXPECT_EQ(pTrack->m_nVolume, frame.nVolume) << "t = " << frame.t;
        }
        // The setting counts as it was on the first frame.
        app.m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(40);
        clock.SetTimeExact(16.0);
        app.FrameMove();
        EXPECT_EQ(pTrack->m_nVolume, 100);
        app.ReleaseSounds();
    }
}

TEST(MusicFrames, AfterTheFadeInTheSoundsFollowTheShotsUnlessTheCameraIsSteered)
{
    for (float fControlled : {0.0f, 1.0f})
    {
        SCOPED_TRACE(::testing::Message() << "ControlledCamera.Enable " << fControlled);
        TestModeClock clock;
        TestVellumarApp app("", "VellumarMusicFrameTest");
        *app.m_Tuning.GetValueRef("ControlledCamera.Enable") = fControlled;
        app.m_Settings.GetNode("SoundsVolumePercentage") = SettingsEntry(100);
        app.m_bSoundsReady = true;
        SoundObject* pSound = new SoundObject();
        app.m_SoundObjects.push_back(pSound);
        // One 10 s shot with the default black time of 1 s, begun with the
        // first frame.
        Camera camera("Camera01_10");
        TCameraInfo shot;
        shot.m_pCamera = &camera;
        app.m_CameraSelector.AddCamera(shot);
        app.FrameMove();
        ASSERT_EQ(app.m_CameraSelector.Update(), &camera);

        // Within the fade-in the sounds rise with it; then they follow the
        // shot's fade, or stay where the fade-in left them.
        const struct
        {
            double t;
            int nFollowing; // with the camera not steered
        } frames[] = {{1.5, 50}, {2.25, 75}, {3.0, 100}, {9.0, 100}, {9.5, 50}, {10.0, 0}};
        for (const auto& frame : frames)
        {
            clock.SetTimeExact(frame.t);
            app.FrameMove();
            const int nExpected = fControlled > 0.0f && frame.t >= 3.0 ? 75 : frame.nFollowing;
            EXPECT_EQ(pSound->m_nVolume, nExpected) << "t = " << frame.t;
        }
        app.ReleaseSounds();
    }
}
} // namespace
