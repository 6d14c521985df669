// The screensaver application in this process on the real device: the
// loading steps with input and a close request in the middle of them, the
// loading screen's percentage, bar and picture as the screen shows them,
// the key help as fading notices, the frame-rate overlay, and a clean end.
//
// One application is created for the whole program (one per process, as in
// the player); the tests run in order, and the last one ends it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include <windows.h>
#include <mmsystem.h>

#include "D3DApplication/Screensaver/OnScreenNotices.h"
#include "Support/PlayerRegistry.h"
#include "Support/Pixels.h"
#include "TestVellumarApp.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"
#include "Utils/Timers/MultimediaTimer.h"

namespace
{
const char kTestApplicationName[] = "VellumarAppTest 3D Screensaver";
const char kTestProductKey[] = "Software\\Corvanta\\VellumarAppTest 3D Screensaver";
const DWORD kLoadingSteps = 4;

// Loads nothing, but goes through the loading steps with a key and a close
// request arriving in between, and notes what it saw.
class ScriptedLoadingApp : public TestVellumarApp
{
public:
    ScriptedLoadingApp() : TestVellumarApp("", kTestApplicationName) {}

    HRESULT LoadScene() override
    {
        m_dwLoadingTotal = kLoadingSteps;
        m_pMainScene = new Scene(m_pd3dDevice);
        PostMessageA(m_hWnd, WM_KEYDOWN, 'X', 0);
        LoadingStep(0, 0);
        bCloseAskedAfterKey = m_bCloseRequestedWhileLoading;
        PostMessageA(m_hWnd, WM_CLOSE, 0, 0);
        LoadingStep(0, 0);
        bCloseAskedAfterClose = m_bCloseRequestedWhileLoading;
        bWindowAfterClose = IsWindow(m_hWnd) != FALSE;
        for (DWORD i = 2; i < kLoadingSteps; ++i)
            LoadingStep(0, 0);
        return S_OK;
    }

    bool bCloseAskedAfterKey = true;
    bool bCloseAskedAfterClose = false;
    bool bWindowAfterClose = false;
};

ScriptedLoadingApp* g_pApp = nullptr;
HRESULT g_hrCreate = E_FAIL;

class ApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        PlayerRegistry::ClearMakerSwitches();
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::SetReportedToday(kTestProductKey);
        PlayerRegistry::LogIntoCurrentFolder();
        g_pApp = new ScriptedLoadingApp();
        g_hrCreate = g_pApp->Create(GetModuleHandleA(nullptr));
    }
    void TearDown() override
    {
        g_pApp->ReleaseAfterRun();
        delete g_pApp;
        g_pApp = nullptr;
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::ClearMakerSwitches();
    }
};
const ::testing::Environment* const g_pEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment());

// The pixels of one row that have the bar's fill colour.
int CountFillPixels(const Pixels& screen, int y)
{
    int count = 0;
    for (int x = 0; x < screen.width; ++x)
    {
        const uint32_t c = screen.At(x, y);
        if (Pixels::Red(c) > 200 && Pixels::Green(c) < 60 && Pixels::Blue(c) < 40)
            ++count;
    }
    return count;
}

// What the screen shows once the last presented frame has reached it: the
// screen is read until it shows what the caller waits for, or for at most
// ten seconds (a busy machine may take its time), and the last reading is
// returned for the test to judge.
Pixels CaptureScreenWhen(const std::function<bool(const Pixels&)>& shown)
{
    const DWORD dwStart = GetTickCount();
    Pixels screen = CaptureScreen();
    while (!(!screen.Empty() && shown(screen)) && GetTickCount() - dwStart < 10000)
    {
        Sleep(20);
        screen = CaptureScreen();
    }
    return screen;
}

// Updates the frame timer, as each frame does, until the condition holds or
// ten seconds have passed.
bool UpdateTimerUntil(const std::function<bool()>& done)
{
    const DWORD dwStart = GetTickCount();
    for (;;)
    {
        g_pApp->m_pTimer->Update();
        if (done())
            return true;
        if (GetTickCount() - dwStart > 10000)
            return false;
        Sleep(10);
    }
}

void RestartLoadingScreen(DWORD dwTotal)
{
    g_pApp->m_LoadingScreen.ReleasePicture();
    g_pApp->m_LoadingScreen = LoadingScreenState();
    g_pApp->m_dwLoadingProgress = 0;
    g_pApp->m_dwLoadingTotal = dwTotal;
}

TEST(ApplicationTest, LoadingSwallowsKeysAndPutsACloseOffTillItEnds)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    EXPECT_FALSE(g_pApp->bCloseAskedAfterKey) << "a key of the loading time must not end the run";
    EXPECT_TRUE(g_pApp->bCloseAskedAfterClose);
    EXPECT_TRUE(g_pApp->bWindowAfterClose) << "the close must not tear down what is being loaded";
    EXPECT_FALSE(g_pApp->m_bInputArmed);
    EXPECT_EQ(g_pApp->m_dwLoadingProgress, kLoadingSteps + 100000);
    EXPECT_EQ(g_pApp->m_LoadingScreen.lastPercent, 100);
    EXPECT_NE(g_pApp->m_pSplashTarget, nullptr);
    MSG msg;
    EXPECT_TRUE(PeekMessageA(&msg, g_pApp->m_hWnd, WM_CLOSE, WM_CLOSE, PM_NOREMOVE)) << "the close waits its turn";
}

TEST(ApplicationTest, LoadingScreenShowsThePercentageAsABarUnderThePicture)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    RestartLoadingScreen(10);
    float fHorizontal = 0.0f;
    float fVertical = 0.0f;
    g_pApp->GetLoadingScreenFactors(fHorizontal, fVertical);
    const int barY = static_cast<int>(499.0f * fVertical) + 1;
    const float fullBar = 140.0f * fHorizontal;

    g_pApp->DrawLoadingScreen(3);
    const auto barShows = [barY, fullBar](float fraction) {
        return [barY, fullBar, fraction](const Pixels& shot) {
            return std::abs(CountFillPixels(shot, barY) - fraction * fullBar) <= 3.0f;
        };
    };
    Pixels screen = CaptureScreenWhen(barShows(0.3f));
    ASSERT_FALSE(screen.Empty());
    EXPECT_NEAR(CountFillPixels(screen, barY), 0.3f * fullBar, 3.0f);

    // The picture: scaled to the screen's height, centred, lifted to end at
    // three quarters of the height; its moon shows where it was drawn.
    const UINT width = g_pApp->m_d3dsdBackBuffer.Width;
    const UINT height = g_pApp->m_d3dsdBackBuffer.Height;
    const float scale = height / 1080.0f;
    const LONG w = static_cast<LONG>(1920 * scale);
    const LONG h = static_cast<LONG>(1080 * scale);
    const RECT& rect = g_pApp->m_LoadingScreen.pictureRect;
    EXPECT_EQ(rect.left, static_cast<LONG>((static_cast<LONG>(width) - w) * 0.5f));
    EXPECT_EQ(rect.right - rect.left, w);
    EXPECT_EQ(rect.bottom, static_cast<LONG>(450.0f * fVertical));
    EXPECT_EQ(rect.bottom - rect.top, h);
    const uint32_t moon = screen.At(rect.left + static_cast<int>(1480 * scale), rect.top + static_cast<int>(450 * scale));
    EXPECT_GT(Pixels::Red(moon), 200);
    EXPECT_GT(Pixels::Green(moon), 200);

    // Within 50 ms of the last drawing a new percentage waits.
    g_pApp->m_LoadingScreen.dLastDrawTime = timeGetTime() / 1000.0;
    g_pApp->DrawLoadingScreen(2);
    EXPECT_EQ(g_pApp->m_LoadingScreen.lastPercent, 30);
    // Later it is drawn (no units of its own needed).
    g_pApp->m_LoadingScreen.dLastDrawTime -= 1.0;
    g_pApp->DrawLoadingScreen(0);
    EXPECT_EQ(g_pApp->m_LoadingScreen.lastPercent, 50);
    screen = CaptureScreenWhen(barShows(0.5f));
    EXPECT_NEAR(CountFillPixels(screen, barY), 0.5f * fullBar, 3.0f);

    // 100 % goes into the splash picture and is always drawn; the call after
    // it lets the picture go and draws nothing.
    g_pApp->m_LoadingScreen.dLastDrawTime = timeGetTime() / 1000.0;
    g_pApp->DrawLoadingScreen(5);
    EXPECT_EQ(g_pApp->m_LoadingScreen.lastPercent, 100);
    EXPECT_NE(g_pApp->m_LoadingScreen.pPicture, nullptr);
    g_pApp->DrawLoadingScreen(1);
    EXPECT_EQ(g_pApp->m_LoadingScreen.pPicture, nullptr);
}

TEST(ApplicationTest, LoadingScreenWithoutATotalDrawsNothing)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    RestartLoadingScreen(0);
    g_pApp->DrawLoadingScreen(1);
    EXPECT_EQ(g_pApp->m_LoadingScreen.lastPercent, 255);
    EXPECT_FALSE(g_pApp->m_LoadingScreen.bPictureLookedFor);
    EXPECT_EQ(g_pApp->m_dwLoadingProgress, 1u);
}

TEST(ApplicationTest, LoadingTextAndKeyHelpAreInEnglishByDefault)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    RestartLoadingScreen(10);
    g_pApp->DrawLoadingScreen(3);
    ASSERT_FALSE(g_pApp->m_TextBatch.GetEntries().empty());
    EXPECT_EQ(g_pApp->m_TextBatch.GetEntries()[0].text, "Loading... 30%");

    // Screensaver mode, no FPS display, no video recording.
    const char* kLines[][2] = {
        {"F1", "- Help"}, {"M", "- Mute"}, {"P", "- Take a screenshot to My Pictures"}, {"S", "- Open settings"}};
    ASSERT_EQ(g_pApp->m_KeyBindings.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g_pApp->m_KeyBindings[i].label, kLines[i][0]);
        EXPECT_EQ(g_pApp->m_KeyBindings[i].description, kLines[i][1]);
    }
}

TEST(ApplicationTest, KeyHelpLinesFadeInOneAfterAnotherAndOutTogether)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    g_pApp->m_pTimer->Resume();
    OnScreenNotices& notices = GetOnScreenNotices();
    notices.m_Notices.clear();

    g_pApp->ToggleKeyHelp();
    ASSERT_EQ(notices.m_Notices.size(), 8u) << "a label and a description for each of the four keys";
    const float firstStart = notices.m_Notices[0].start;
    for (size_t line = 0; line < 4; ++line)
    {
        for (size_t part = 0; part < 2; ++part)
        {
            const OnScreenNotice& notice = notices.m_Notices[line * 2 + part];
            EXPECT_NEAR(notice.start - firstStart, 0.1f * line, 1e-4f);
            EXPECT_NEAR(notice.duration, 7.0f - 0.25f * line, 1e-4f);
        }
    }
    EXPECT_EQ(notices.m_Notices[1].text, "- Help");

    // While the lines fade in, the key does nothing.
    g_pApp->ToggleKeyHelp();
    EXPECT_EQ(notices.m_Notices.size(), 8u);
    EXPECT_FLOAT_EQ(notices.m_Notices[0].start, firstStart);

    // Fully shown, the first line is drawn with its shadow. The notices'
    // clock follows the frame timer, which each frame updates.
    CachedText batch;
    EXPECT_TRUE(UpdateTimerUntil([&batch] {
        batch.Clear();
        DrawOnScreenNotices(batch);
        return batch.GetEntries().size() == 16u && g_pApp->GetNoticeState() > 250;
    }));
    ASSERT_EQ(batch.GetEntries().size(), 16u);
    EXPECT_EQ(batch.GetEntries()[0].text, "F1");
    EXPECT_EQ(batch.GetEntries()[0].colour.r, 0.0f) << "the shadow first";
    EXPECT_GT(g_pApp->GetNoticeState(), 250);

    // The key now ends every line within a moment, the lowest first,
    // instead of after seven seconds.
    g_pApp->ToggleKeyHelp();
    g_pApp->m_pTimer->Update();
    batch.Clear();
    DrawOnScreenNotices(batch);
    EXPECT_LT(notices.m_Notices.back().alpha, 255) << "the last line is fading";
    // Within a moment, not seven seconds: the wait's bound is far below.
    EXPECT_TRUE(UpdateTimerUntil([&batch] {
        batch.Clear();
        DrawOnScreenNotices(batch);
        DrawOnScreenNotices(batch);
        return batch.GetEntries().empty();
    }));
    g_pApp->m_pTimer->Pause();
}

// A slow frame may jump from inside the fade-in to past its end: the level
// is then full, not left where the last frame inside it put it.
TEST(ApplicationTest, FadeInEndsAtFullLevelAfterASlowFrame)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    g_pApp->m_pAppTimer->SetTime(2.5f);
    ASSERT_EQ(g_pApp->FrameMove(), S_OK);
    EXPECT_LT(g_pApp->m_fFadeLevel, 0.99f);
    g_pApp->m_pAppTimer->SetTime(3.5f);
    ASSERT_EQ(g_pApp->FrameMove(), S_OK);
    EXPECT_EQ(g_pApp->m_fFadeLevel, 1.0f);
}

// The loading screen just left its own text in the shared batch: the frame
// must draw its overlays, not that.
TEST(ApplicationTest, FrameShowsTheFrameRateOnlyWhenSwitchedOn)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    auto orange = [](uint32_t c) {
        return Pixels::Red(c) > 180 && Pixels::Green(c) > 50 && Pixels::Green(c) < 130 && Pixels::Blue(c) < 50;
    };
    const int right = static_cast<int>(200 * g_pApp->m_fScreenScaleX);
    const int bottom = static_cast<int>(40 * g_pApp->m_fScreenScaleY);
    for (int showFps : {1, 0})
    {
        SCOPED_TRACE(showFps);
        g_pApp->m_nShowFPS = showFps;
        g_pApp->m_fFPS = 42.0f;
        ASSERT_EQ(g_pApp->Render(), S_OK);
        g_pApp->m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
        const Pixels screen = CaptureScreenWhen(
            [&](const Pixels& shot) { return shot.AnyIn(0, 0, right, bottom, orange) == (showFps != 0); });
        EXPECT_EQ(screen.AnyIn(0, 0, right, bottom, orange), showFps != 0);
    }
    EXPECT_TRUE(g_pApp->m_bInputArmed) << "a drawn frame arms input";
}

// Last: the close asked for while loading ends the run through the normal
// shutdown.
TEST(ApplicationTest, RunEndsCleanlyWithTheCloseAskedForWhileLoading)
{
    ASSERT_EQ(g_hrCreate, S_OK);
    const size_t mark = g_Log.GetText().size();
    EXPECT_EQ(g_pApp->Run(), 0);
    const std::string log = g_Log.GetText();
    EXPECT_NE(log.find("Closing after loading, as asked while loading"), std::string::npos);
    const std::string shutdown = log.substr(mark);
    EXPECT_NE(shutdown.find("Deleting resources completed"), std::string::npos) << shutdown;
    EXPECT_NE(shutdown.find("FinalCleanup"), std::string::npos) << shutdown;
    EXPECT_EQ(g_pApp->m_pd3dDevice, nullptr);
    // Nothing keeps the device (and the renderer's threads) past the run.
    EXPECT_EQ(shutdown.find("references to the device remain"), std::string::npos) << shutdown;
}
} // namespace
