// Sound set-up with real DirectSound under Wine: what starts for which
// settings, the distance scale from the scene's metre markers, and the
// silencing for the monitor's power-off.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Audio/DirectSoundSetup.h"
#include "Audio/MusicPlayer.h"
#include "TestMusicTrack.h"
#include "Audio/SoundObject.h"
#include "Scene/Object.h"
#include "Scene/Scene.h"
#include "Support/SoundDevice.h"
#include "TestScreensaverApp.h"
#include "Utils/Log.h"

namespace
{
// Runs the app's sound set-up against a real DirectSound device and checks its ready flags, the
// listener's distance factor and the volumes. The fixture supplies a window, which the tests that
// call InitSound put into the app first. The device is held in globals that outlive an app object,
// so those tests release it after each case, and the fixture does so once more before destroying
// the window.
class SoundSetupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = SoundDevice::MakeWindow("sound test");
        // A fatal failure in SetUp keeps the test body from running without a window.
        ASSERT_NE(m_hWnd, nullptr);
    }
    void TearDown() override
    {
        // The device goes before the window it was started with. The power-off test starts no
        // device, so this call must also work when there is none.
        SoundDevice::Release();
        DestroyWindow(m_hWnd);
    }

    HWND m_hWnd = nullptr;
};

TEST_F(SoundSetupTest, SoundsAndMusicStartAsTheSettingsSay)
{
    // DirectSound is needed as soon as either sounds or music are on, so only the last row expects
    // no device.
    const struct
    {
        int disableSound, disableMusic;
        bool bSoundsReady, bMusicReady, bDirectSound;
    } cases[] = {
        {0, 0, true, true, true},
        {1, 0, false, true, true}, // started once, for the music
        {0, 1, true, false, true},
        {1, 1, false, false, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "DisableSound " << c.disableSound << ", DisableMusic " << c.disableMusic);
        TestScreensaverApp app;
        app.m_hWnd = m_hWnd;
        // The values go straight into the settings tree, so the registry plays no part in this
        // test.
        app.m_Settings.GetNode("DisableSound") = SettingsEntry(c.disableSound);
        app.m_Settings.GetNode("DisableMusic") = SettingsEntry(c.disableMusic);
        app.InitSound();
        EXPECT_EQ(app.m_bSoundsReady, c.bSoundsReady);
        EXPECT_EQ(app.m_bMusicReady, c.bMusicReady);
        EXPECT_NE(app.m_pMusicPlayer, nullptr) << "the player exists even without music";
        EXPECT_EQ(g_pDS != nullptr, c.bDirectSound);
        EXPECT_FALSE(app.m_bSoundPending);
        EXPECT_FALSE(app.m_bMusicPending);

        // A second call changes nothing.
        CMusicPlayer* pPlayer = app.m_pMusicPlayer;
        app.InitSound();
        EXPECT_EQ(app.m_pMusicPlayer, pPlayer);

        app.ReleaseSounds();
        // Repeated on purpose: a second release has to cope with the player already being gone.
        app.ReleaseSounds();
        EXPECT_EQ(app.m_pMusicPlayer, nullptr);
        // Without this, the device of one case would still be there in the next, and the row with
        // both disabled would not find g_pDS null.
        SoundDevice::Release();
    }
}

// The factor is 1 divided by the distance between the two markers, which stand one metre apart: 10
// units give 0.1, and half a unit gives 2.
TEST_F(SoundSetupTest, MetreMarkersSetTheDistanceFactor)
{
    const struct
    {
        const char* pszName;
        bool bBothMarkers;
        float distance;
        const char* pszLogLine; // none: nothing is logged
    } cases[] = {
        {"ten units apart", true, 10.0f, " SetDistanceFactor: 0.100000\n"},
        {"half a unit apart", true, 0.5f, " SetDistanceFactor: 2.000000\n"},
        {"one marker missing", false, 10.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestScreensaverApp app;
        app.m_hWnd = m_hWnd;
        // The scene must be in place before InitSound, which looks for the markers in it.
        app.m_pMainScene = new Scene(nullptr);
        std::unique_ptr<Object> pFirst(new Object("Dummy_meter01"));
        // Both markers share x = 3 and y = 1, so their distance is just the z offset. Measured
        // from the origin, the second would be about 10.5 away instead of 10, so a wrong reference
        // point would show.
        pFirst->m_WorldMatrix._41 = 3.0f;
        pFirst->m_WorldMatrix._42 = 1.0f;
        app.m_pMainScene->AddObject(pFirst.release());
        if (c.bBothMarkers)
        {
            std::unique_ptr<Object> pSecond(new Object("Dummy_meter02"));
            pSecond->m_WorldMatrix._41 = 3.0f;
            pSecond->m_WorldMatrix._42 = 1.0f;
            pSecond->m_WorldMatrix._43 = c.distance;
            app.m_pMainScene->AddObject(pSecond.release());
        }
        const size_t mark = g_Log.GetText().size();
        app.InitSound();
        const std::string log = g_Log.GetText().substr(mark);
        // Fatal, because the listener used below exists only if the sounds have started.
        ASSERT_TRUE(app.m_bSoundsReady);
        if (c.pszLogLine != nullptr)
        {
            EXPECT_NE(log.find(c.pszLogLine), std::string::npos) << log;
            D3DVALUE factor = 0.0f;
            ASSERT_EQ(g_pDSListener->GetDistanceFactor(&factor), DS_OK);
            EXPECT_FLOAT_EQ(factor, 1.0f / c.distance);
        }
        else
        {
            EXPECT_EQ(log.find("SetDistanceFactor"), std::string::npos) << log;
        }
        // The test deletes the scene it made and clears the pointer, so that the app's later
        // clean-up does not meet a dangling one.
        delete app.m_pMainScene;
        app.m_pMainScene = nullptr;
        app.ReleaseSounds();
        SoundDevice::Release();
    }
}

// Needs no device: the sound and the track are put into the app by hand and InitSound is never
// called.
TEST_F(SoundSetupTest, PowerOffSilencesAndPowerOnRestoresTheConfiguredVolumes)
{
    TestScreensaverApp app;
    app.m_Settings.GetNode("SoundsVolumePercentage") = SettingsEntry(80);
    app.m_Settings.GetNode("MusicVolumePercentage") = SettingsEntry(60);
    SoundObject* pSound = new SoundObject();
    app.m_SoundObjects.push_back(pSound);
    app.m_pMusicPlayer = new CMusicPlayer();
    TestMusicTrack* pTrack = new TestMusicTrack();
    app.m_pMusicPlayer->AppendTrack(pTrack);
    app.m_pMusicPlayer->Play(true, false); // the track is the playing one

    // A wParam of 1 silences and 0 restores. The test never sets 80 and 60 on the objects
    // themselves, so the second step must take them from the settings.
    const struct
    {
        WPARAM wParam;
        int soundVolume, musicVolume;
    } steps[] = {{1, 0, 0}, {0, 80, 60}};
    for (const auto& step : steps)
    {
        EXPECT_FALSE(app.SetMute(nullptr, WM_USER, step.wParam, 0));
        EXPECT_EQ(pSound->m_nVolume, step.soundVolume);
        EXPECT_EQ(app.m_pMusicPlayer->GetHighVolume(), step.musicVolume);
        EXPECT_EQ(pTrack->m_nVolume, step.musicVolume);
    }
    app.ReleaseSounds();
}
} // namespace
