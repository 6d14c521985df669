// Music tracks on their real back-ends and Wine's sound device: which kinds
// open what, the volume each back-end is given, mute and unmute, and a
// playlist of real files that plays track after track, a missing file left
// out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <windows.h>
#include <tlhelp32.h>

#include "Audio/DirectShowObject.h"
#include "Audio/DirectSoundSetup.h"
#include "Audio/DirectSoundStream.h"
#include "Audio/MusicPlayer.h"
#include "Audio/OggStream.h"
#include "Audio/SoundObject.h"
#include "Support/TestFiles.h"
#include "Utils/ComRelease.h"
#include "TestSounds.h"

using namespace AudioTest;

namespace
{
// Counts by walking a snapshot of the whole system: TH32CS_SNAPTHREAD ignores the process id
// passed with it, so each entry has to be matched against this process by its owner. The playlist
// test compares the count before and after adding tracks.
size_t ThreadsOfThisProcess()
{
    const HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {};
    // Thread32First fails unless dwSize is set, and the loop would then count nothing.
    entry.dwSize = sizeof(entry);
    size_t nThreads = 0;
    for (BOOL bMore = Thread32First(hSnapshot, &entry); bMore; bMore = Thread32Next(hSnapshot, &entry))
        nThreads += entry.th32OwnerProcessID == GetCurrentProcessId() ? 1 : 0;
    CloseHandle(hSnapshot);
    return nThreads;
}

// DirectSound on Wine's device, and a player without the audio library.
class RealTracks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        // Without WS_VISIBLE the window stays hidden; it is there to give InitDirectSound a
        // handle.
        m_hWnd = CreateWindowExA(0, "STATIC", "music test", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        // A failed assertion here skips the test body but TearDown still runs; m_pPlayer is then
        // still null, which delete accepts.
        ASSERT_EQ(InitDirectSound(m_hWnd), S_OK);
        m_pPlayer = new CMusicPlayer();
        ASSERT_FALSE(m_pPlayer->IsLibraryUsable());
    }
    // Undoes SetUp in reverse. The primary buffer and the listener are released before the device
    // they came from, and COM is left last because the releases before it still call into COM
    // objects.
    void TearDown() override
    {
        delete m_pPlayer; // closes the tracks before the device goes
        ReleaseAndClear(g_pDSBPrimary);
        ReleaseAndClear(g_pDSListener);
        ReleaseAndClear(g_pDS);
        DestroyWindow(m_hWnd);
        CoUninitialize(); // the set-up's
        CoUninitialize(); // this test's
    }
    static std::string File(const char* pszName) { return TestFiles::FromBuildPath(SoundPath(pszName).c_str()); }

    HWND m_hWnd = nullptr;
    CMusicPlayer* m_pPlayer = nullptr;
};

// The kind passed to AddTrack picks the back-end, not the file's extension: a .wav opens as a
// static buffer with kind 0 and through DirectShow with kind 2.
TEST_F(RealTracks, EachKindOpensItsBackEndOrIsLeftOut)
{
    const struct
    {
        std::string name;
        int nKind;
        bool bAdded;
        int nBackEnd; // 0 static buffer, 1 Ogg stream, 2 DirectShow
        // Null means that the log is not checked for this case.
        const char* pszLogLine;
    } cases[] = {
        {File("tone_stereo_44100.wav"), 0, true, 0, nullptr},
        {File("tone_stereo_44100_long.ogg"), 1, true, 1, nullptr},
        {"Tone_Mono_22050.ogg", 1, true, 1, nullptr}, // the resource
        {File("tone_stereo_44100_short.wav"), 2, true, 2, nullptr},
        {"C:\\nowhere\\gone.ogg", 1, false, 1, "m_pOggStream->Open 0 C:\\nowhere\\gone.ogg FAILED"},
        {"C:\\nowhere\\gone.mp3", 2, false, 2, nullptr},
        {"C:\\nowhere\\gone.wav", 0, false, 0, nullptr},
    };
    size_t nExpected = 0;
    for (const auto& c : cases)
    {
        LogMark mark;
        EXPECT_EQ(m_pPlayer->AddTrack(c.name, 0, c.nKind, 0, 100), c.bAdded) << c.name;
        if (c.pszLogLine != nullptr)
        {
            EXPECT_NE(mark.Since().find(c.pszLogLine), std::string::npos) << mark.Since();
        }
        // A refused track must leave no entry behind. nExpected stays as it is, so the count of 4
        // after the loop also covers the three missing files at the table's end.
        if (!c.bAdded)
            continue;
        ASSERT_EQ(m_pPlayer->GetTrackCount(), ++nExpected);
        const CMusicTrack* pTrack = m_pPlayer->GetTrack(nExpected - 1);
        // The three checks together demand that the chosen back-end exists and the other two do
        // not.
        EXPECT_EQ(pTrack->m_pSoundObject != nullptr, c.nBackEnd == 0) << c.name;
        EXPECT_EQ(pTrack->m_pOggStream != nullptr, c.nBackEnd == 1) << c.name;
        EXPECT_EQ(pTrack->m_pDirectShowObject != nullptr, c.nBackEnd == 2) << c.name;
        EXPECT_EQ(pTrack->m_nVolume, 0) << "every track starts silent";
    }
    EXPECT_EQ(m_pPlayer->GetTrackCount(), 4u);
    EXPECT_NEAR(m_pPlayer->GetTrack(0)->GetDuration(), 1.0, 0.01);
    EXPECT_NEAR(m_pPlayer->GetTrack(1)->GetDuration(), 5.0, 0.01);
    EXPECT_EQ(m_pPlayer->GetTrack(0)->GetPosition(), 0.0f) << "a static buffer tells no position";
}

// The last two arguments of AddTrack are the range that a volume of 0 to 100 is mapped onto. The
// Ogg track has 0 to 100, so 50 stays 50; the static one has 20 to 80.
TEST_F(RealTracks, VolumeAndMuteReachTheBackEnds)
{
    ASSERT_TRUE(m_pPlayer->AddTrack(File("tone_stereo_44100_long.ogg"), 0, 1, 0, 100));
    ASSERT_TRUE(m_pPlayer->AddTrack(File("tone_stereo_44100.wav"), 0, 0, 20, 80));
    CMusicTrack* pOgg = m_pPlayer->GetTrack(0);
    CMusicTrack* pStatic = m_pPlayer->GetTrack(1);
    DirectSoundStream* pStream = pOgg->m_pOggStream->GetStream();
    ASSERT_NE(pStream, nullptr);

    pOgg->SetVolume(50);
    EXPECT_EQ(pStream->GetVolume(), 50);
    pStatic->SetVolume(50); // 20 + 60 x 0.5
    EXPECT_EQ(pStatic->m_pSoundObject->m_nVolume, 50);
    LONG nBuffer = 0;
    pStatic->m_pSoundObject->m_pDSBuffer->GetVolume(&nBuffer);
    // DirectSound counts in hundredths of a decibel, so this is -15.05 dB.
    EXPECT_EQ(nBuffer, -1505);

    m_pPlayer->ToggleMute();
    EXPECT_EQ(pStream->GetVolume(), 0);
    pStatic->m_pSoundObject->m_pDSBuffer->GetVolume(&nBuffer);
    EXPECT_EQ(nBuffer, DSBVOLUME_MIN);
    pOgg->SetVolume(70); // kept for the unmute
    EXPECT_EQ(pStream->GetVolume(), 0);
    m_pPlayer->ToggleMute();
    // The volume set during the mute comes back, not the 50 from before it.
    EXPECT_EQ(pStream->GetVolume(), 70);
    pStatic->m_pSoundObject->m_pDSBuffer->GetVolume(&nBuffer);
    EXPECT_EQ(nBuffer, -1505);
}

TEST_F(RealTracks, APlaylistPlaysTrackAfterTrack)
{
    // 0.3 s each: an Ogg stream, a missing file, a file through DirectShow.
    ASSERT_TRUE(m_pPlayer->AddTrack(File("tone_stereo_44100_short.ogg"), 0, 1, 0, 100));
    // The refused file takes no index, so the DirectShow track added next is number 1.
    EXPECT_FALSE(m_pPlayer->AddTrack("C:\\nowhere\\gone.mp3", 0, 2, 0, 100));
    ASSERT_TRUE(m_pPlayer->AddTrack(File("tone_stereo_44100_short.wav"), 0, 2, 0, 100));
    m_pPlayer->SetVolume(10);
    m_pPlayer->Play(false, false);
    ASSERT_EQ(m_pPlayer->GetPlayingTrack(), 0);
    EXPECT_TRUE(m_pPlayer->GetTrack(0)->IsPlaying());

    // The order in which tracks play, frame by frame (20 ms a frame).
    std::vector<int> order = {0};
    const bool bWrapped = WaitFor(30000, [&]() {
        m_pPlayer->Update();
        const int nPlaying = m_pPlayer->GetPlayingTrack();
        // A negative index means that no track is playing at this poll; skipping it keeps gaps
        // between tracks out of the order. Comparing with the last entry records a track once per
        // turn, not once per frame.
        if (nPlaying >= 0 && nPlaying != order.back())
            order.push_back(nPlaying);
        Sleep(20);
        return order.size() >= 3;
    });
    ASSERT_TRUE(bWrapped);
    // The second 0 shows that the list starts over after its last track, even with both arguments
    // of Play false.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 0}));
    EXPECT_TRUE(m_pPlayer->GetTrack(0)->IsPlaying() || m_pPlayer->GetState() == CMusicPlayer::CMD_IDLE);
}
TEST_F(RealTracks, AThousandsLongPlaylistHoldsOneTrackOpen)
{
    const std::string ogg = File("tone_stereo_44100_short.ogg");
    const std::string wav = File("tone_stereo_44100_short.wav");
    // Taken before any track is added, so a thread started by opening a back-end would show up in
    // the comparison below.
    const size_t nThreads = ThreadsOfThisProcess();
    for (int i = 0; i < 2000; ++i)
        m_pPlayer->AddTrackOpenedWhenPlayed(i % 2 == 0 ? ogg : wav, 0, i % 2 == 0 ? 1 : 2, 0, 100);
    EXPECT_EQ(m_pPlayer->GetTrackCount(), 2000u);
    EXPECT_EQ(ThreadsOfThisProcess(), nThreads) << "nothing is opened before it plays";

    // A track muted and given a volume while closed opens with both.
    m_pPlayer->ToggleMute();
    m_pPlayer->SetVolume(30);
    m_pPlayer->Play(false, false);
    CMusicTrack* pFirst = m_pPlayer->GetTrack(0);
    // Fatal on failure, because the next line goes through the track's open Ogg stream.
    ASSERT_TRUE(pFirst->IsOpen());
    EXPECT_EQ(pFirst->m_pOggStream->GetStream()->GetVolume(), 0);
    m_pPlayer->ToggleMute();
    EXPECT_EQ(pFirst->m_pOggStream->GetStream()->GetVolume(), 30);

    // Track after track, each closed once it has played.
    int nLast = 0;
    int nChanges = 0;
    size_t nMostOpen = 0;
    ASSERT_TRUE(WaitFor(60000, [&]() {
        m_pPlayer->Update();
        size_t nOpen = 0;
        // Six tracks are enough: the wait ends after four changes, at track 4, so the tracks
        // played and the one after them are all watched.
        for (size_t i = 0; i < 6; ++i)
            nOpen += m_pPlayer->GetTrack(i)->IsOpen() ? 1 : 0;
        nMostOpen = std::max(nMostOpen, nOpen);
        const int nPlaying = m_pPlayer->GetPlayingTrack();
        if (nPlaying >= 0 && nPlaying != nLast)
        {
            // The plain successor is right only because the wait ends long before the list of 2000
            // could start over.
            EXPECT_EQ(nPlaying, nLast + 1);
            nLast = nPlaying;
            ++nChanges;
        }
        Sleep(20);
        return nChanges >= 4;
    }));
    // Open tracks are counted after each Update, so a finished track must be closed by the time
    // the Update that opens its successor returns; an overlap seen at any poll would make this 2.
    EXPECT_EQ(nMostOpen, 1u);
    // The track is closed but stays in the list, so the pointer taken before is still good.
    EXPECT_FALSE(pFirst->IsOpen());
}
} // namespace
