// The end of a run: the device and Direct3D are released exactly once
// whichever way the run ends, and the user's exit resets the device first.
#include <gtest/gtest.h>

#include "TestApplication.h"

namespace
{
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class CleanupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pFake = m_pApp->UseFakeDirect3D();
        // Extra references keep both fakes alive for inspection (two on the
        // device, whose own reference holds Direct3D); a second release by
        // the application shows as a missing reference.
        m_pFake->AddRef();
        ASSERT_EQ(S_OK, m_pApp->BuildDeviceList());
        m_pApp->SetMonitorsFromAdapters(*m_pFake);
        m_pApp->CreateTestWindow();
        ASSERT_EQ(S_OK, m_pApp->Initialize3DEnvironment());
        m_pDevice = m_pFake->m_pLastDevice;
        m_pDevice->AddRef();
        m_pDevice->AddRef();
    }

    void TearDown() override
    {
        delete m_pApp;
        m_pDevice->Release();
        m_pDevice->Release();
        m_pFake->Release();
    }

    TestApplication* m_pApp = new TestApplication();
    FakeDirect3D9* m_pFake = nullptr;
    FakeDirect3DDevice9* m_pDevice = nullptr;
};
} // namespace

TEST_F(CleanupTest, CloseSequenceThenEntryPointReleaseEachOnce)
{
    LogMark mark;
    HWND hWnd = m_pApp->m_hWnd;
    SendMessageA(hWnd, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(nullptr, m_pApp->m_pd3dDevice);
    EXPECT_EQ(nullptr, m_pApp->m_pD3D);
    EXPECT_FALSE(m_pApp->m_bActive);
    EXPECT_FALSE(m_pApp->m_bReady);

    m_pApp->ReleaseAfterRun();

    // Left: the test's own references, and the device's on Direct3D.
    EXPECT_EQ(2u, m_pDevice->RefCount());
    EXPECT_EQ(2u, m_pFake->RefCount());
    const std::string log = mark.Since();
    EXPECT_EQ(1u, Occurrences(log, "Release m_pd3dDevice\n")) << log;
    EXPECT_EQ(1u, Occurrences(log, "Release m_pD3D\n")) << log;
    EXPECT_EQ(0u, m_pDevice->CountCalls("Reset"));

    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(0u, msg.wParam);
}

TEST_F(CleanupTest, EntryPointReleasesWhatARunThatNeverClosedLeft)
{
    LogMark mark;
    HWND hWnd = m_pApp->m_hWnd;
    m_pApp->ReleaseAfterRun();
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(2u, m_pDevice->RefCount());
    EXPECT_EQ(2u, m_pFake->RefCount());
    EXPECT_EQ(1u, Occurrences(mark.Since(), "Release m_pd3dDevice\n"));

    m_pApp->ReleaseAfterRun(); // a second call finds nothing left
    EXPECT_EQ(2u, m_pFake->RefCount());
}

TEST_F(CleanupTest, UserExitResetsTheDeviceOnceBeforeRelease)
{
    m_pApp->m_bUserExit = 1;
    SendMessageA(m_pApp->m_hWnd, WM_CLOSE, 0, 0);
    m_pApp->ReleaseAfterRun();
    EXPECT_EQ(1u, m_pDevice->CountCalls("Reset"));
    EXPECT_EQ(2u, m_pDevice->RefCount());
}

TEST(CleanupWithoutDeviceTest, OnlyFinalCleanupIsLogged)
{
    TestApplication app;
    LogMark mark;
    EXPECT_EQ(S_OK, app.Cleanup3DEnvironment());
    EXPECT_EQ("FinalCleanup\n", mark.Since().substr(mark.Since().find(" - ") + 3));
}
