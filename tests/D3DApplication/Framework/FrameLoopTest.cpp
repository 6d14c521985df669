// One frame and the loops around it, on a fake device with the fixed-step
// timer: device loss, failing steps, the fade, the message loop and the
// screenshot test run.
#include <gtest/gtest.h>

#include <cmath>

#include "D3DApplication/Framework/FadeQuad.h"
#include "TestApplication.h"
#include "Utils/Timer.h"

namespace
{
// Drives single frames and whole runs of the application on a fake device and checks result codes,
// step counters and recorded device calls. The fixture builds the device list, the window and the
// 3D environment in that order, so a test starts with a working device. It then sets a state or a
// failure and calls Render3DEnvironment for one frame, or Run or RunTestMode for a loop. The comma
// expression here sets g_TimerMode to 1 during static initialisation, before a test creates an
// application.
const bool kTestTimerMode = (g_TimerMode = 1, true);

class FrameLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kTestTimerMode);
        ASSERT_EQ(S_OK, m_pApp->BuildDeviceList());
        m_pApp->SetMonitorsFromAdapters(*m_pFake);
        m_pApp->CreateTestWindow();
        ASSERT_EQ(S_OK, m_pApp->Initialize3DEnvironment());
        // The fake has this device only after Initialize3DEnvironment, so the pointer cannot be
        // taken earlier.
        m_pDevice = m_pFake->m_pLastDevice;
        m_pApp->m_bReady = TRUE;
        // Drops the calls recorded during set-up, so that call counts cover the test's own frames.
        m_pDevice->ClearCalls();
    }
    void TearDown() override { delete m_pApp; }

    // Must stay declared before m_pFake, whose initialiser uses it: members are initialised in
    // order of declaration.
    TestApplication* m_pApp = new TestApplication("/TESTINGMODE=2,10,5");
    FakeDirect3D9* m_pFake = m_pApp->UseFakeDirect3D();
    FakeDirect3DDevice9* m_pDevice = nullptr;
};
} // namespace

TEST_F(FrameLoopTest, CooperativeLevelDecidesWhetherAFrameIsMade)
{
    struct Case
    {
        HRESULT cooperativeLevel;
        HRESULT expectedResult;
        int expectedFrameMoves;
        int expectedRestores;
        const char* expectedLog;
    };
    // A lost device is not an error for the caller: the result stays S_OK and the frame is
    // skipped. D3DERR_DEVICENOTRESET leads to one restore, still without a frame step in that
    // call. Another failure is logged and returned.
    const Case cases[] = {
        {D3D_OK, S_OK, 1, 0, ""},
        {D3DERR_DEVICELOST, S_OK, 0, 0, ""},
        {D3DERR_DEVICENOTRESET, S_OK, 0, 1, ""},
        {D3DERR_DRIVERINTERNALERROR, D3DERR_DRIVERINTERNALERROR, 0, 0,
         "TestCooperativeLevel FAILED: D3DERR_DRIVERINTERNALERROR\n"},
    };
    for (const Case& c : cases)
    {
        m_pApp->m_nFrameMoves = 0;
        m_pApp->m_nRestores = 0;
        m_pDevice->m_hrCooperativeLevel = c.cooperativeLevel;
        // Taken before the call, so that only text logged by this case is searched.
        LogMark mark;
        EXPECT_EQ(c.expectedResult, m_pApp->Render3DEnvironment()) << c.cooperativeLevel;
        EXPECT_EQ(c.expectedFrameMoves, m_pApp->m_nFrameMoves) << c.cooperativeLevel;
        EXPECT_EQ(c.expectedRestores, m_pApp->m_nRestores) << c.cooperativeLevel;
        EXPECT_NE(std::string::npos, mark.Since().find(c.expectedLog)) << c.cooperativeLevel;
    }
}

TEST_F(FrameLoopTest, FailingFrameStepIsReturnedAndNothingIsCounted)
{
    m_pApp->m_hrFrameMove = E_FAIL;
    const DWORD frames = m_pApp->m_dwFrameCount;
    EXPECT_EQ(E_FAIL, m_pApp->Render3DEnvironment());
    EXPECT_EQ(frames, m_pApp->m_dwFrameCount);
}

TEST_F(FrameLoopTest, SingleStepRunsTheFrameStepOnce)
{
    // With movement off, the single-step flag allows one step and is then cleared. The second call
    // still renders, hence one step but two frames.
    m_pApp->m_bFrameMoving = FALSE;
    m_pApp->m_bSingleStep = TRUE;
    m_pApp->Render3DEnvironment();
    m_pApp->Render3DEnvironment();
    EXPECT_EQ(1, m_pApp->m_nFrameMoves);
    EXPECT_FALSE(m_pApp->m_bSingleStep);
    EXPECT_EQ(2u, m_pApp->m_dwFrameCount);
}

TEST_F(FrameLoopTest, FadeCoversTheFrameUntilItReachesFullLevel)
{
    struct Case
    {
        float fadeLevel;
        bool expectedQuad;
    };
    // The cut-off is 254/255, about 0.99608: a level of 0.996 still draws the quad, 254/255 itself
    // no longer does.
    const Case cases[] = {{0.0f, true}, {0.5f, true}, {0.996f, true}, {254.0f / 255.0f, false}, {1.0f, false}};
    for (const Case& c : cases)
    {
        m_pDevice->ClearCalls();
        m_pApp->m_fFadeLevel = c.fadeLevel;
        ASSERT_EQ(S_OK, m_pApp->Render3DEnvironment());
        EXPECT_EQ(c.expectedQuad ? 1u : 0u, m_pDevice->CountCalls("DrawIndexedPrimitiveUP")) << c.fadeLevel;
        if (c.expectedQuad)
        {
            // The quad's alpha is the complement of the fade level: level 0 covers the frame
            // completely.
            EXPECT_FLOAT_EQ(1.0f - c.fadeLevel, m_pApp->m_FadeColor[3]);
        }
    }
    // The quad's states are undone: blending is off again.
    EXPECT_EQ(static_cast<DWORD>(FALSE), m_pDevice->m_RenderStates[D3DRS_ALPHABLENDENABLE]);
}

TEST(FadeColorTest, ChannelsArePackedAsTruncatedBytes)
{
    struct Case
    {
        float color[4];
        D3DCOLOR expected;
    };
    // Input is red, green, blue, alpha, while the packed value has alpha on top. In the third row
    // 0.5 * 255 = 127.5 is cut to 0x7F, which gives 7F FF 7F 00.
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f, 0.0f}, 0x00000000},
        {{1.0f, 1.0f, 1.0f, 1.0f}, 0xFFFFFFFF},
        {{1.0f, 0.5f, 0.0f, 0.5f}, 0x7FFF7F00},
        {{0.1f, 0.2f, 0.3f, 0.999f}, 0xFE19334C},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, PackFadeColor(c.color)) << std::hex << c.expected;
}

TEST_F(FrameLoopTest, TestRunRendersFixedStepsAndEndsWithCleanup)
{
    // 2 shots: 10 s of warm-up, then 5 s at 25 frames per second.
    ASSERT_TRUE(m_pApp->m_bTestMode);
    m_pApp->m_strAppName = "FrameLoopTestShot";
    // Starts the clock at zero, so that the end time checked below equals the length of the run.
    m_pApp->m_pTimer->SetTime(0.0f);
    EXPECT_EQ(0, m_pApp->RunTestMode());
    // 15 seconds at 25 frames per second, warm-up included.
    EXPECT_EQ(375, m_pApp->m_nFrameMoves);
    EXPECT_NEAR(15.0, m_pApp->m_pTimer->GetTime(), 1e-4);
    EXPECT_EQ(nullptr, m_pApp->m_pd3dDevice) << "the run ends with the clean-up";
    EXPECT_FALSE(m_pApp->m_bReady);
}

TEST_F(FrameLoopTest, TestRunStopsAtQuit)
{
    // The quit is already queued when the run starts, so it must end before its first frame step.
    PostQuitMessage(0);
    EXPECT_EQ(1, m_pApp->RunTestMode());
    EXPECT_EQ(0, m_pApp->m_nFrameMoves);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the test run took the quit";
}

TEST_F(FrameLoopTest, RunReturnsTheQuitCode)
{
    // The fixture's command line turns test mode on; it is cleared here to exercise the message
    // loop.
    m_pApp->m_bTestMode = 0;
    m_pApp->m_bActive = FALSE;
    PostQuitMessage(7);
    EXPECT_EQ(7, m_pApp->Run());
    // The loop only looks at the quit message; the next loop of this thread must not see it.
    MSG msg;
    PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

TEST_F(FrameLoopTest, RunRendersAndPresentsUntilTheWindowCloses)
{
    m_pApp->m_bTestMode = 0;
    // Kept aside because the window is gone after the run and IsWindow needs the old handle.
    HWND hWnd = m_pApp->m_hWnd;
    // Closed from inside once it has made a frame, however long that takes.
    m_pApp->m_nCloseAfterFrameMoves = 1;
    EXPECT_EQ(0, m_pApp->Run());
    EXPECT_GE(m_pApp->m_nFrameMoves, 1);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(nullptr, m_pApp->m_pd3dDevice);
}

TEST_F(FrameLoopTest, FailingFrameEndsTheRun)
{
    m_pApp->m_bTestMode = 0;
    m_pApp->m_hrFrameMove = E_FAIL;
    HWND hWnd = m_pApp->m_hWnd;
    // The run returns 0 even though the frame failed, so the failure shows in the destroyed window
    // and the cleared active flag, not in the exit code. The failing step is not retried.
    EXPECT_EQ(0, m_pApp->Run());
    EXPECT_EQ(1, m_pApp->m_nFrameMoves);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_FALSE(m_pApp->m_bActive);
}
