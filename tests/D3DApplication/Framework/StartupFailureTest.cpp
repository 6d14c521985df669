// Start-up failures: the message box the user sees, and a process that ends
// with a failure code after it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "D3DApplication/Framework/AppErrorCodes.h"
#include "Utils/FatalError.h"
#include "TestApplication.h"

namespace
{
// Waits for the message box with the caption, keeps its text and presses OK.
class MessageBoxWatcher
{
public:
    explicit MessageBoxWatcher(std::string caption)
        : m_Caption(std::move(caption)), m_Thread([this]() { Watch(); })
    {
    }
    ~MessageBoxWatcher()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    std::string Text()
    {
        m_bStop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        return m_Text;
    }

private:
    void Watch()
    {
        for (int i = 0; i < 1000 && !m_bStop; ++i)
        {
            HWND hBox = FindWindowA("#32770", m_Caption.c_str());
            if (hBox != nullptr)
            {
                char text[1024] = {};
                GetDlgItemTextA(hBox, 0xFFFF, text, sizeof(text));
                m_Text = text;
                PostMessageA(hBox, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    }

    std::string m_Caption;
    std::string m_Text;
    std::atomic<bool> m_bStop{false};
    std::thread m_Thread;
};

// An application whose requirements no adapter meets.
class DemandingApplication : public TestApplication
{
public:
    DemandingApplication()
    {
        m_dwMinPixelShaderVersion = 99;
        m_strWindowTitle = "Demanding Test";
    }
};
} // namespace

TEST(StartupFailureTest, MessageBoxTextByCodeThenTheWindowCloses)
{
    const std::string exitSentence = "\n\nThis screensaver will now exit.";
    struct Case
    {
        HRESULT code;
        std::string expectedStart;
    };
    const Case cases[] = {
        {kAppErrorNoDirect3D, "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
                              "DirectX is correctly installed on your\nsystem"},
        {kAppErrorNoHardwareDevice, "No hardware-accelerated Direct3D devices were found.\nPlease refer to https://"},
        {kAppErrorWallpaperMode, "Could not initialize wallpaper mode. Please write us at support@"},
        {E_OUTOFMEMORY, "Not enough memory."},
        {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory for selected mode."},
    };
    for (const Case& c : cases)
    {
        TestApplication app;
        app.m_strWindowTitle = "Startup Failure Test";
        app.CreateTestWindow();
        app.m_bActive = TRUE;
        MessageBoxWatcher watcher(app.m_strWindowTitle);
        EXPECT_EQ(c.code, app.DisplayErrorMsg(c.code));
        const std::string text = watcher.Text();
        EXPECT_EQ(0u, text.find(c.expectedStart)) << text;
        EXPECT_EQ(text.size() - exitSentence.size(), text.rfind(exitSentence)) << text;
        EXPECT_FALSE(app.m_bActive);
        MSG msg;
        EXPECT_TRUE(PeekMessageA(&msg, app.m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    }
}

TEST(StartupFailureDeathTest, NoUsableDeviceEndsTheProcessWithAFailureCode)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            MessageBoxWatcher watcher("Demanding Test");
            DemandingApplication app;
            app.Create(GetModuleHandleA(nullptr));
        },
        ::testing::ExitedWithCode(kStartupFailureExitCode), "");
}

// No device in any fall-back is the machine's limit, not a fault of the
// program: the user is told so and the process ends with the failure code,
// without the crash report that a fatal error starts.
TEST(StartupFailureDeathTest, NoDeviceInAnyFallBackEndsWithTheMessageNotTheCrashReport)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const int kCrashReportExitCode = 77;
    EXPECT_EXIT(
        {
            g_pfnFatalErrorHandler = [] { ExitProcess(kCrashReportExitCode); };
            MessageBoxWatcher watcher("Device Failure Test");
            TestApplication app;
            app.m_strWindowTitle = "Device Failure Test";
            FakeDirect3D9* pFake = app.UseFakeDirect3D();
            pFake->m_CreateDeviceResults.assign(8, D3DERR_NOTAVAILABLE);
            app.Create(GetModuleHandleA(nullptr));
        },
        ::testing::ExitedWithCode(kStartupFailureExitCode), "");
}
