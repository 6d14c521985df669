// The search for the desktop window behind the icons, against the stand-in
// shell: the worker window the shell makes on request, the fall-back to
// Progman as a layered parent, and no shell at all.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "D3DApplication/Wallpaper/DesktopWorkerSearch.h"
#include "StandInShellProcess.h"

namespace
{
const std::vector<std::string> kOneRequest = {"13 0", "13 1"};

TEST(DesktopWorkerSearch, FindsTheWorkerTheShellMakesBehindTheIcons)
{
    StandInShellProcess shell("workers");
    ASSERT_TRUE(shell.IsRunning());
    HWND hParent = nullptr;
    BYTE bLayered = 0;
    FindDesktopWorkerW(false, hParent, bLayered, 1);

    HWND hBehindIcons = shell.WorkerBehindIcons();
    ASSERT_NE(hBehindIcons, nullptr);
    EXPECT_EQ(bLayered, 0);
    if (IsSystemWindows8OrLater())
    {
        EXPECT_EQ(hParent, hBehindIcons);
        EXPECT_TRUE(IsWindowVisible(hBehindIcons));
    }
    else
    {
        // Before Windows 8 the picture goes into Progman, and the worker
        // that would cover it is hidden.
        EXPECT_EQ(hParent, StandInShellProcess::Progman());
        EXPECT_FALSE(IsWindowVisible(hBehindIcons));
    }
    EXPECT_EQ(shell.SpawnMessages(), kOneRequest);
}

TEST(DesktopWorkerSearch, FallsBackToALayeredChildOfProgman)
{
    struct Case
    {
        const char* name;
        const char* shellMode;
        bool bUseProgman;
        std::vector<std::string> requests;
        DWORD minMilliseconds;
    };
    const Case cases[] = {
        // No worker within 5 s: the whole request is made again for Progman.
        {"no worker turns up", "silent", false, {"13 0", "13 1", "13 0", "13 1"}, 4900},
        {"asked for Progman", "workers", true, kOneRequest, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StandInShellProcess shell(c.shellMode);
        ASSERT_TRUE(shell.IsRunning());
        HWND hParent = nullptr;
        BYTE bLayered = 0;
        const DWORD dwStart = GetTickCount();
        FindDesktopWorkerW(c.bUseProgman, hParent, bLayered, 1);
        EXPECT_GE(GetTickCount() - dwStart, c.minMilliseconds);
        EXPECT_EQ(hParent, StandInShellProcess::Progman());
        EXPECT_EQ(bLayered, 1);
        EXPECT_EQ(shell.SpawnMessages(), c.requests);
    }
}

TEST(DesktopWorkerSearch, WithoutAShellNothingIsFound)
{
    ASSERT_EQ(StandInShellProcess::Progman(), nullptr);
    HWND hParent = nullptr;
    BYTE bLayered = 0;
    const DWORD dwStart = GetTickCount();
    FindDesktopWorkerW(false, hParent, bLayered, 1);
    EXPECT_EQ(hParent, nullptr);
    EXPECT_EQ(bLayered, 0);
    EXPECT_LT(GetTickCount() - dwStart, 1000u);
}

TEST(DesktopWorkerSearch, RefreshAsksTheShellToRedrawBehindTheIcons)
{
    StandInShellProcess shell("silent");
    ASSERT_TRUE(shell.IsRunning());
    RefreshProgman();
    EXPECT_EQ(shell.SpawnMessages(), std::vector<std::string>{"13 1"});
}
} // namespace
