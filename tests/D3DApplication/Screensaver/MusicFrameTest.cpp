// The product's frame update for the music: started silent on the first
// frame, raised along the three-second fade, then held at the setting read on
// the first frame; nothing started while the music is off.
#include <gtest/gtest.h>

#include <cmath>

#include "Audio/MusicPlayer.h"
#include "TestMusicTrack.h"
#include "TestVellumarApp.h"
#include "Utils/Timers/GlobalDebugTimer.h"
#include "Utils/Timers/LocalTimer.h"

namespace
{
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
        TestVellumarApp app("", "VellumarMusicFrameTest");
        CGlobalDebugTimer clock;
        app.m_pSceneTimer.reset(new CLocalTimer(1.0f, 0.0, &clock));
        app.m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(100);
        app.m_Settings.GetNode("UsePlaylist") = SettingsEntry(run.nUsePlaylist);
        app.m_bMusicReady = run.bMusicOn;
        app.m_pMusicPlayer = new CMusicPlayer();
        TestMusicTrack* pTrack = new TestMusicTrack();
        app.m_pMusicPlayer->AppendTrack(pTrack);

        // The scene clock a little below 0 on the first frame: still silent.
        clock.SetTimeExact(-0.25);
        EXPECT_EQ(app.FrameMove(), S_OK);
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
            clock.SetTimeExact(frame.t);
            app.FrameMove();
            EXPECT_EQ(pTrack->m_nVolume, frame.nVolume) << "t = " << frame.t;
        }
        // The setting counts as it was on the first frame.
        app.m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(40);
        clock.SetTimeExact(11.0);
        app.FrameMove();
        EXPECT_EQ(pTrack->m_nVolume, 100);
        app.ReleaseSounds();
    }
}
} // namespace
