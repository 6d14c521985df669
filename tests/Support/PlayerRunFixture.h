// What the tests that run the real player share: the registry set up as for
// a user's first run (no product key, a crash report already sent today so a
// crash asks nobody, the log in the current folder), the player's log, runs
// in the test mode to their end and the pictures they leave.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Support/Pixels.h"
#include "Support/PlayerProcess.h"
#include "Support/PlayerRegistry.h"

class PlayerRunFixture : public ::testing::Test
{
protected:
    // Loading the packs under Wine's software renderer takes its time on a
    // busy machine: a bound, not an expectation.
    static constexpr DWORD kTestModeRunMilliseconds = 400000;

    void SetUp() override
    {
        PlayerRegistry::ClearMakerSwitches();
        PlayerRegistry::DeleteKey(PlayerRegistry::kPlayerProductKey);
        PlayerRegistry::SetReportedToday(PlayerRegistry::kPlayerProductKey);
        PlayerRegistry::LogIntoCurrentFolder();
        DeleteFileA(PlayerFiles::PlayerLogPath().c_str());
        DeletePictures();
    }

    void TearDown() override
    {
        DeletePictures();
        PlayerRegistry::ClearMakerSwitches();
    }

    static std::string Log() { return PlayerFiles::ReadWholeFile(PlayerFiles::PlayerLogPath()); }

    // The test mode's picture of the shot ("Vellumar01.jpg" ...), in the
    // current folder.
    static std::string PictureName(int nShot)
    {
        char szName[32];
        std::snprintf(szName, sizeof(szName), "Vellumar%02d.jpg", nShot);
        return szName;
    }

    static void DeletePictures()
    {
        for (int i = 1; i <= 9; ++i)
            DeleteFileA(PictureName(i).c_str());
    }

    // Runs the player (or the program given, a copy of it) in the test mode
    // to its end, from a clean start: no log and no pictures of an earlier
    // run. False, and a failure with the log, when it did not end in time or
    // ended with a failure.
    static bool RunTestMode(const std::string& arguments, const std::string& program = std::string())
    {
        DeleteFileA(PlayerFiles::PlayerLogPath().c_str());
        DeletePictures();
        PlayerProcess player;
        if (!player.Start(arguments, 0, program))
        {
            ADD_FAILURE() << "the player did not start: " << (program.empty() ? PlayerFiles::PlayerPath() : program);
            return false;
        }
        DWORD dwExitCode = 0xFFFFFFFF;
        const bool bEnded = player.WaitForExit(kTestModeRunMilliseconds, dwExitCode);
        EXPECT_TRUE(bEnded) << Log();
        EXPECT_EQ(0u, dwExitCode) << Log();
        return bEnded && dwExitCode == 0;
    }

    // The run's first pictures, each missing one a failure; kept as
    // "<pszKeepAs><n>.jpg" too when a name is given, for a look by eye.
    static std::vector<Pixels> LoadPictures(int nShots, const char* pszKeepAs = nullptr)
    {
        std::vector<Pixels> pictures;
        for (int i = 1; i <= nShots; ++i)
        {
            pictures.push_back(LoadJpegPixels(PictureName(i)));
            EXPECT_FALSE(pictures.back().Empty()) << PictureName(i) << "\n" << Log();
            if (pszKeepAs != nullptr)
            {
                const std::string kept = std::string(pszKeepAs) + std::to_string(i) + ".jpg";
                CopyFileA(PictureName(i).c_str(), kept.c_str(), FALSE);
            }
        }
        return pictures;
    }
};
