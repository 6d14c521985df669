// The optional audio library's binding and its music back-end, against our
// stub library: the log of each variant (absent, incomplete, failing start,
// without plug-in loading, complete with two of four plug-ins), loading only
// from the given folder, and what a library track asks of the library.
#include <gtest/gtest.h>

#include <string>

#include "Audio/AudioLibrary.h"
#include "Audio/MusicPlayer.h"
#include "TestSounds.h"
#include "Support/TestFiles.h"
#include "Utils/Timers/GlobalDebugTimer.h"

using namespace AudioTest;

namespace
{
std::string StubFolder(const char* pszVariant)
{
    return TestFiles::FromBuildPath(VELLUMAR_LIBRARY_STUBS) + "\\library-" + pszVariant + "\\";
}

// The trace of the stub loaded from the folder (empty when it is not loaded).
std::string StubTrace(const std::string& folder, bool bClear = false)
{
    HMODULE hModule = GetModuleHandleA((folder + "bass.dll").c_str());
    if (hModule == nullptr)
        return std::string();
    typedef const char*(WINAPI * TraceFunction)();
    typedef void(WINAPI * ClearFunction)();
    const std::string trace = reinterpret_cast<TraceFunction>(GetProcAddress(hModule, "StubTrace"))();
    if (bClear)
        reinterpret_cast<ClearFunction>(GetProcAddress(hModule, "StubClearTrace"))();
    return trace;
}

TEST(AudioLibrary, EachVariantIsLoggedAndUsedOrLeftAlone)
{
    const struct
    {
        const char* pszVariant;
        bool bUsable;
        std::vector<std::string> lines;
        std::vector<std::string> absent;
    } cases[] = {
        {"missing", false, {"Loading bass library FAILED!\n"}, {"Using bass library"}},
        {"nolength", false, {"Can't use bass library 2041100\n"}, {"Using bass library"}},
        {"initfails", false, {"Using bass library 2041100\n", "Bass init FAILED with error: 23!\n"}, {"Bass:"}},
        {"noplugin", true, {"Using bass library 2041100\n", "Bass: no BASS_PluginLoad function found!\n"}, {}},
        {"full",
         true,
         {"Using bass library 2041100\n", "Bass: FAILED to load bassmidi.dll with error: 2!\n",
          "Bass: FAILED to load bass_aac.dll with error: 2!\n"},
         {"basswma.dll with", "bassflac.dll with", "no BASS_PluginLoad"}},
    };
    // The complete stub stays loaded across its binding and release, so that
    // its trace can be read afterwards.
    const std::string full = StubFolder("full");
    HMODULE hKeep = LoadLibraryExA((full + "bass.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    ASSERT_NE(hKeep, nullptr);
    CGlobalDebugTimer clock;
    for (const auto& c : cases)
    {
        const std::string folder = StubFolder(c.pszVariant);
        LogMark mark;
        {
            CMusicPlayer player(&clock, folder);
            EXPECT_EQ(player.IsLibraryUsable(), c.bUsable) << c.pszVariant;
        }
        const std::string log = mark.Since();
        for (const std::string& line : c.lines)
            EXPECT_NE(log.find(line), std::string::npos) << c.pszVariant << ": " << line << "\n" << log;
        for (const std::string& text : c.absent)
            EXPECT_EQ(log.find(text), std::string::npos) << c.pszVariant << ": " << text << "\n" << log;
    }
    // The complete library was started on the default device, given its
    // plug-ins by full path from its own folder, and freed at the end.
    const std::string trace = StubTrace(full, true);
    EXPECT_NE(trace.find("Init(-1,44100,0,"), std::string::npos) << trace;
    EXPECT_NE(trace.find("Plugin(" + full + "basswma.dll,0)\nPlugin(" + full + "bassflac.dll,0)\nFree\n"),
              std::string::npos)
        << trace;
    // A library that failed is kept loaded but never freed.
    EXPECT_EQ(StubTrace(StubFolder("initfails")).find("Free"), std::string::npos);
    FreeLibrary(hKeep);
}

TEST(AudioLibrary, OnlyTheProgramsFolderIsSearched)
{
    // A "bass.dll" in the current folder is not the program's.
    char saved[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, saved);
    ASSERT_TRUE(SetCurrentDirectoryA(StubFolder("noplugin").c_str()));
    CGlobalDebugTimer clock;
    LogMark mark;
    {
        CMusicPlayer player(&clock, "");
        EXPECT_FALSE(player.IsLibraryUsable());
    }
    SetCurrentDirectoryA(saved);
    EXPECT_NE(mark.Since().find("Loading bass library FAILED!\n"), std::string::npos) << mark.Since();
}

TEST(AudioLibrary, LibraryTracksDriveTheLibrary)
{
    const std::string folder = StubFolder("full");
    CGlobalDebugTimer clock;
    CMusicPlayer player(&clock, folder);
    ASSERT_TRUE(player.IsLibraryUsable());
    StubTrace(folder, true);
    const std::string file = SoundPath("tone_stereo_44100_long.ogg");
    const std::string windowsFile = TestFiles::FromBuildPath(file.c_str());

    // A resource is read in place from memory; a file by its path; a file
    // the library cannot open falls back to the kind's back-end, which has
    // no device here, so the track is left out.
    LogMark mark;
    EXPECT_TRUE(player.AddTrack("Tone_Stereo_44100.ogg", 0, 1, 0, 100));
    EXPECT_TRUE(player.AddTrack(windowsFile, 0, 2, 20, 80));
    EXPECT_FALSE(player.AddTrack("C:\\nowhere\\gone.mp3", 0, 2, 0, 100));
    EXPECT_EQ(player.GetTrackCount(), 2u);
    EXPECT_NE(mark.Since().find("BASS_StreamCreateFile FAILED with error: 2!\n"), std::string::npos) << mark.Since();
    HRSRC hResource = FindResourceA(nullptr, "TONE_STEREO_44100.OGG", RT_RCDATA);
    ASSERT_NE(hResource, nullptr);
    const std::string expectedAdds = "StreamMemory(0," + std::to_string(SizeofResource(nullptr, hResource)) +
                                     ",0)\nSetConfig(5,0)\nStreamFile(" + windowsFile +
                                     ",0,0,0)\nSetConfig(5,2000)\nStreamFileFailed(C:\\nowhere\\gone.mp3)\n";
    EXPECT_EQ(StubTrace(folder, true), expectedAdds);

    // The playlist way: once, then the high volume (the low volume before
    // the start has no playing track to go to); then the wait for the end.
    player.SetVolume(60);
    player.Play(false, false);
    EXPECT_EQ(StubTrace(folder, true), "Flags(100,0,4)\nPlay(100,1)\nSetConfig(5,6000)\n");
    EXPECT_EQ(player.GetState(), CMusicPlayer::CMD_WAIT_FOR_END);
    EXPECT_FLOAT_EQ(player.GetTrack(0)->GetPosition(), 1.5f);
    EXPECT_FLOAT_EQ(player.GetTrack(0)->GetDuration(), 30.0f);

    // Muting both tracks keeps the one volume once; unmuting gives it back.
    player.ToggleMute();
    EXPECT_EQ(StubTrace(folder, true), "SetConfig(5,0)\n");
    player.SetVolume(40); // while muted: kept for the unmute
    EXPECT_EQ(StubTrace(folder, true), "");
    player.ToggleMute();
    EXPECT_EQ(StubTrace(folder, true), "SetConfig(5,4000)\n");

    // Stop while waiting for the end; the looped way sets the loop flag.
    player.Stop();
    EXPECT_EQ(StubTrace(folder, true), "Stop(100)\n");
    player.Play(true, false);
    EXPECT_EQ(StubTrace(folder, true), "Flags(100,4,4)\nPlay(100,1)\nSetConfig(5,4000)\n");
}
} // namespace
