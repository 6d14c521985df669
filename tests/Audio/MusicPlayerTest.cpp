// The music player's command queue over scripted tracks and a clock the test
// moves: what each start does frame by frame, the waits and fades, the wrap
// through the playlist, Stop, a second Play, the volumes and mute, and the
// pause after a round in which no track would start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Audio/MusicPlayer.h"
#include "TestSounds.h"
#include "Utils/Timers/GlobalDebugTimer.h"

using namespace AudioTest;

namespace
{
// A track that writes what is done to it into a shared trace ("1:start
// once", "1:volume 40" ...) and plays as the test says.
class ScriptedTrack : public CMusicTrack
{
public:
    ScriptedTrack(int nId, std::vector<std::string>* pTrace) : m_nId(nId), m_pTrace(pTrace) {}
    void Start(bool bLoop) override
    {
        Note(bLoop ? "start looped" : "start once");
        m_bPlaying = m_bStarts;
    }
    void Stop() override
    {
        Note("stop");
        m_bPlaying = false;
    }
    bool IsPlaying() override { return m_bPlaying; }
    void SetVolume(int nPercent) override
    {
        m_nVolume = MapVolume(nPercent, m_nMinVolume, m_nMaxVolume);
        Note("volume " + std::to_string(m_nVolume));
    }
    void ToggleMute() override
    {
        m_bMuted = !m_bMuted;
        Note(m_bMuted ? "mute" : "unmute");
    }
    float GetPosition() override { return m_fPosition; }
    float GetDuration() override { return m_fDuration; }
    void Close() override
    {
        Note("close");
        m_bOpen = false;
    }
    bool Open(bool) override
    {
        Note("open");
        m_bOpen = m_bOpens;
        return m_bOpen;
    }
    bool IsOpen() const override { return m_bOpen; }

    bool m_bPlaying = false;
    bool m_bStarts = true; // false: a file that fails to play
    bool m_bOpens = true;  // false: a file that cannot be opened
    bool m_bOpen = true;
    bool m_bMuted = false;
    float m_fPosition = 0.0f;
    float m_fDuration = 60.0f;

private:
    void Note(const std::string& what) { m_pTrace->push_back(std::to_string(m_nId) + ":" + what); }
    int m_nId;
    std::vector<std::string>* m_pTrace;
};

// A player without the audio library (the test's folder has none), on a
// clock of the test's own, with scripted tracks.
class QueueTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pPlayer = new CMusicPlayer(&m_Clock, ""); }
    void TearDown() override { delete m_pPlayer; }

    ScriptedTrack* Add(int nMin = 0, int nMax = 100)
    {
        ScriptedTrack* pTrack = new ScriptedTrack(static_cast<int>(m_Tracks.size()), &m_Trace);
        m_Tracks.push_back(pTrack);
        m_pPlayer->AppendTrack(pTrack, nMin, nMax);
        return pTrack;
    }
    // What happened since the last call.
    std::vector<std::string> Trace()
    {
        std::vector<std::string> out;
        out.swap(m_Trace);
        return out;
    }
    void Frame(double dSeconds = 0.0)
    {
        m_Clock.SetTimeExact(m_Clock.GetTime() + dSeconds);
        m_pPlayer->Update();
    }

    CGlobalDebugTimer m_Clock;
    CMusicPlayer* m_pPlayer = nullptr;
    std::vector<ScriptedTrack*> m_Tracks;
    std::vector<std::string> m_Trace;
};

typedef std::vector<std::string> Lines;

TEST_F(QueueTest, TracksArriveSilentInTheirRange)
{
    Add();
    Add(20, 80);
    EXPECT_EQ(Trace(), (Lines{"0:volume 0", "1:volume 20"}));
    EXPECT_EQ(m_pPlayer->GetCurrentTrack(), -1);
    m_pPlayer->Update(); // nothing before the first Play
    EXPECT_EQ(m_pPlayer->GetState(), 0);
    EXPECT_TRUE(Trace().empty());
}

TEST_F(QueueTest, TheBuiltInTrackStartsLoopedAndStays)
{
    Add();
    Trace();
    m_pPlayer->Play(true, false);
    EXPECT_EQ(Trace(), (Lines{"0:start looped", "0:volume 100"}));
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_IDLE);
    EXPECT_TRUE(m_pPlayer->GetQueuedCommands().empty());
    for (int i = 0; i < 5; ++i)
        Frame(1.0);
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(m_pPlayer->GetPlayingTrack(), 0);
}

TEST_F(QueueTest, APlaylistPlaysTrackAfterTrackAndWraps)
{
    ScriptedTrack* pFirst = Add();
    ScriptedTrack* pSecond = Add();
    Trace();
    m_pPlayer->Play(false, false);
    EXPECT_EQ(Trace(), (Lines{"0:start once", "0:volume 100"}));
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_WAIT_FOR_END);
    EXPECT_EQ(m_pPlayer->GetQueuedCommands(), (std::vector<int>{0, 8}));
    Frame(1.0);
    EXPECT_TRUE(Trace().empty()) << "waits while the track plays";

    pFirst->m_bPlaying = false; // the end of the file
    Frame();
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_IDLE) << "the wait ends; the next command one frame later";
    EXPECT_TRUE(Trace().empty());
    Frame();
    EXPECT_EQ(Trace(), (Lines{"0:stop", "1:start once", "1:volume 100"}));
    EXPECT_EQ(m_pPlayer->GetPlayingTrack(), 1);

    pSecond->m_bPlaying = false;
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{"1:stop", "0:start once", "0:volume 100"})) << "wraps to the first";
}

TEST_F(QueueTest, APlaylistOfOneTrackStartsItAgain)
{
    ScriptedTrack* pOnly = Add();
    m_pPlayer->Play(false, false);
    Trace();
    pOnly->m_bPlaying = false;
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{"0:stop", "0:start once", "0:volume 100"}));
    EXPECT_EQ(m_pPlayer->GetCurrentTrack(), 0);
}

TEST_F(QueueTest, FadesFollowTheClock)
{
    ScriptedTrack* pFirst = Add();
    Add();
    m_pPlayer->SetVolume(80);
    Trace();
    m_pPlayer->Play(false, true);
    EXPECT_EQ(Trace(), (Lines{"0:start once", "0:volume 0"}));
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_FADE_IN);
    // Fade in over one second: low x (1 - s) + high x s.
    Frame(0.25);
    Frame(0.25);
    EXPECT_EQ(Trace(), (Lines{"0:volume 20", "0:volume 40"}));
    Frame(0.5);
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_IDLE);
    Frame();
    EXPECT_EQ(Trace(), (Lines{"0:volume 80"}));
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_WAIT_FOR_FADE_OUT_TIME);
    Frame(10.0);
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_WAIT_FOR_FADE_OUT_TIME) << "far from the end";

    // Within two seconds of the end: fade out over two seconds.
    pFirst->m_fPosition = 58.5f;
    Frame();
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_IDLE);
    Frame();
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_FADE_OUT);
    EXPECT_EQ(Trace(), (Lines{"0:volume 80"}));
    Frame(0.5);
    Frame(1.0);
    EXPECT_EQ(Trace(), (Lines{"0:volume 60", "0:volume 20"}));
    Frame(0.5);
    Frame();
    EXPECT_EQ(Trace(), (Lines{"0:volume 0", "0:stop", "1:start once", "1:volume 0"}));
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_FADE_IN);
}

TEST_F(QueueTest, StopActsOnlyWhileWaitingForTheEnd)
{
    Add();
    Add();
    m_pPlayer->Play(false, true);
    Trace();
    m_pPlayer->Stop(); // fading in
    EXPECT_TRUE(Trace().empty());
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_FADE_IN);
    Frame(1.0);
    Frame();
    ASSERT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_WAIT_FOR_FADE_OUT_TIME);
    Trace();
    m_pPlayer->Stop();
    EXPECT_EQ(Trace(), (Lines{"0:stop"}));
    EXPECT_EQ(m_pPlayer->GetPlayingTrack(), -1);
    EXPECT_TRUE(m_pPlayer->GetQueuedCommands().empty()) << "the rest of the program is dropped";
    Frame(100.0);
    EXPECT_TRUE(Trace().empty()) << "nothing moves on after a stop";
}

TEST_F(QueueTest, ASecondPlayDropsWhatIsStillQueued)
{
    Add();
    m_pPlayer->Play(false, false);
    ASSERT_EQ(m_pPlayer->GetQueuedCommands(), (std::vector<int>{0, 8}));
    Trace();
    m_pPlayer->Play(true, false);
    EXPECT_EQ(Trace(), (Lines{"0:volume 0", "0:start looped", "0:volume 100"})) << "the track still plays";
    EXPECT_TRUE(m_pPlayer->GetQueuedCommands().empty());
    EXPECT_EQ(m_pPlayer->GetState(), CMusicPlayer::CMD_IDLE);
}

TEST_F(QueueTest, VolumeAndMute)
{
    Add();
    Add(20, 80);
    Trace();
    m_pPlayer->SetVolume(50);
    EXPECT_TRUE(Trace().empty()) << "no playing track: only the high volume is kept";
    EXPECT_EQ(m_pPlayer->GetHighVolume(), 50);
    m_pPlayer->Play(true, false);
    EXPECT_EQ(Trace(), (Lines{"0:start looped", "0:volume 50"}));
    m_pPlayer->SetVolume(70);
    EXPECT_EQ(Trace(), (Lines{"0:volume 70"})) << "the playing track follows at once";

    m_pPlayer->ToggleMute();
    EXPECT_EQ(Trace(), (Lines{"0:mute", "1:mute"}));
    m_pPlayer->ToggleMute();
    EXPECT_EQ(Trace(), (Lines{"0:unmute", "1:unmute"}));
}

TEST(MusicTrackVolume, MapsIntoTheRange)
{
    const struct
    {
        int nPercent, nMin, nMax, nExpected;
    } cases[] = {
        {50, 20, 80, 50}, {33, 20, 80, 39}, // 39.8 truncated
        {0, 20, 80, 20},  {100, 20, 80, 80}, {33, 0, 100, 33}, {100, 0, 50, 50}, {7, 10, 10, 10},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMusicTrack::MapVolume(c.nPercent, c.nMin, c.nMax), c.nExpected)
            << c.nPercent << " in " << c.nMin << ".." << c.nMax;
}

TEST_F(QueueTest, ARoundWithoutATrackThatStartsPausesBeforeTheNext)
{
    ScriptedTrack* pFirst = Add();
    ScriptedTrack* pSecond = Add();
    pFirst->m_bStarts = pSecond->m_bStarts = false;
    LogMark mark;
    m_pPlayer->Play(false, false);
    // Each failed start ends its wait at once; the next frame stops it and
    // starts the next track.
    for (int i = 0; i < 4; ++i)
        Frame(0.1);
    const std::string kLine = "Music: no track of the playlist could be played, trying again in 10 s\n";
    EXPECT_NE(mark.Since().find(kLine), std::string::npos) << mark.Since();
    Trace();
    for (int i = 0; i < 20; ++i)
        Frame(0.45);
    EXPECT_TRUE(Trace().empty()) << "nothing is opened during the pause";
    Frame(1.0);
    EXPECT_EQ(Trace(), (Lines{"0:start once", "0:volume 100"})) << "then the list is tried again";

    // The second failed round pauses again without a second line; in a
    // later round a track starts and plays, and its end leads on as usual.
    for (int i = 0; i < 4; ++i)
        Frame(0.1);
    pSecond->m_bStarts = true;
    Frame(10.0);
    Frame();
    EXPECT_TRUE(pSecond->m_bPlaying);
    EXPECT_EQ(m_pPlayer->GetPlayingTrack(), 1);
    Trace();
    pSecond->m_bPlaying = false;
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{"1:stop", "0:start once", "0:volume 100"})) << "no pause after it";
    const std::string log = mark.Since();
    EXPECT_EQ(log.find(kLine), log.rfind(kLine)) << "one line only";
}

TEST_F(QueueTest, PlaylistTracksAreOpenOnlyForTheirTurn)
{
    // A playlist of thousands of files holds one open at a time; an entry
    // that cannot be opened is logged once and passed over after that.
    ScriptedTrack* pFirst = Add();
    ScriptedTrack* pBroken = Add();
    ScriptedTrack* pThird = Add();
    const char* names[] = {"C:\\music\\first.wav", "C:\\music\\broken.mp3", "C:\\music\\third.ogg"};
    for (size_t i = 0; i < m_Tracks.size(); ++i)
    {
        m_Tracks[i]->Describe(names[i], 0, 2);
        m_Tracks[i]->m_bOpenWhenPlayed = true;
        m_Tracks[i]->m_bOpen = false;
    }
    pBroken->m_bOpens = false;
    LogMark mark;
    Trace();
    m_pPlayer->Play(false, false);
    EXPECT_EQ(Trace(), (Lines{"0:open", "0:start once", "0:volume 100"}));
    pFirst->m_bPlaying = false;
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{"0:stop", "0:close", "1:open", "1:volume 100"}));
    EXPECT_FALSE(pFirst->IsOpen());
    Frame();
    Frame();
    EXPECT_EQ(Trace(), (Lines{"1:stop", "2:open", "2:start once", "2:volume 100"}));

    // The second round passes the broken entry over without trying it.
    for (int nRound = 0; nRound < 2; ++nRound)
    {
        pThird->m_bPlaying = false;
        Frame();
        Frame();
        EXPECT_EQ(Trace(), (Lines{"2:stop", "2:close", "0:open", "0:start once", "0:volume 100"}));
        pFirst->m_bPlaying = false;
        Frame();
        Frame();
        EXPECT_EQ(Trace(), (Lines{"0:stop", "0:close", "2:open", "2:start once", "2:volume 100"}));
    }
    const std::string log = mark.Since();
    const std::string kSkipped = "Music: skipped \"C:\\music\\broken.mp3\": ";
    EXPECT_NE(log.find(kSkipped), std::string::npos) << log;
    EXPECT_EQ(log.find(kSkipped), log.rfind(kSkipped)) << "one line for the entry";
    EXPECT_NE(log.find("Music: playing \"C:\\music\\third.ogg\"\n"), std::string::npos) << log;
}

TEST(MusicPlayerLifetime, TheDestructorClosesEveryTrack)
{
    CGlobalDebugTimer clock;
    std::vector<std::string> trace;
    {
        CMusicPlayer player(&clock, "");
        player.AppendTrack(new ScriptedTrack(0, &trace));
        player.AppendTrack(new ScriptedTrack(1, &trace));
        player.Play(false, false);
        trace.clear();
    }
    EXPECT_EQ(trace, (Lines{"0:stop", "0:close", "1:close"}));
}
} // namespace
