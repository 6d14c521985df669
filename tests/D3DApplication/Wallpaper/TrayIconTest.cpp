// The tray icon against Wine's notification area: added, removed, put back
// after the taskbar came back, and balloon notices that leave the icon as
// it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <windows.h>

#include "D3DApplication/Wallpaper/TrayIcon.h"

namespace
{
class TrayIconTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = CreateWindowA("Static", "tray owner", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        NOTIFYICONDATAA data = Identity();
        Shell_NotifyIconA(NIM_DELETE, &data);
        DestroyWindow(m_hWnd);
    }

    NOTIFYICONDATAA Identity() const
    {
        NOTIFYICONDATAA data = {};
        data.cbSize = sizeof(data);
        data.hWnd = m_hWnd;
        data.uID = kTrayIconId;
        return data;
    }

    // The notification area knows the icon when it can be modified.
    bool IconExists() const
    {
        NOTIFYICONDATAA data = Identity();
        return Shell_NotifyIconA(NIM_MODIFY, &data) != FALSE;
    }

    // What Explorer's restart does to the icon.
    void LoseIcon() const
    {
        NOTIFYICONDATAA data = Identity();
        Shell_NotifyIconA(NIM_DELETE, &data);
    }

    HWND m_hWnd = nullptr;
};

TEST_F(TrayIconTest, IconDataAsTheNotificationAreaExpectsThem)
{
    TrayIcon icon;
    ASSERT_TRUE(icon.Add(m_hWnd, GetModuleHandleA(nullptr), std::string(200, 'x')));
    const NOTIFYICONDATAA& data = icon.GetData();
    EXPECT_EQ(data.cbSize, sizeof(NOTIFYICONDATAA));
    EXPECT_EQ(data.hWnd, m_hWnd);
    EXPECT_EQ(data.uID, 15u);
    EXPECT_EQ(data.uFlags, static_cast<UINT>(NIF_MESSAGE | NIF_ICON | NIF_TIP));
    EXPECT_EQ(data.uCallbackMessage, 2024u);
    EXPECT_EQ(data.uVersion, 3u);
    // The tip is cut to its field.
    EXPECT_EQ(std::string(data.szTip), std::string(sizeof(data.szTip) - 1, 'x'));
    EXPECT_TRUE(IconExists());
}

TEST_F(TrayIconTest, RemovedAtTheEndAndPutBackWhenTheTaskbarReturns)
{
    TrayIcon icon;
    EXPECT_FALSE(icon.Restore()) << "nothing to put back before the icon was added";
    ASSERT_TRUE(icon.Add(m_hWnd, GetModuleHandleA(nullptr), "Vellumar 3D Animated Wallpaper"));

    LoseIcon();
    ASSERT_FALSE(IconExists());
    EXPECT_TRUE(icon.Restore()) << "modifying fails, adding it anew works";
    EXPECT_TRUE(IconExists());
    EXPECT_TRUE(icon.Restore()) << "an icon still there is only modified";
    EXPECT_TRUE(IconExists());

    EXPECT_TRUE(icon.Remove());
    EXPECT_FALSE(IconExists());
}

TEST_F(TrayIconTest, NoticeLeavesTheStoredIconAlone)
{
    TrayIcon icon;
    ASSERT_TRUE(icon.Add(m_hWnd, GetModuleHandleA(nullptr), "tip"));
    const NOTIFYICONDATAA before = icon.GetData();
    EXPECT_TRUE(icon.ShowNotification(std::string(100, 't'), std::string(400, 'n'), 3.0f));
    EXPECT_EQ(std::memcmp(&before, &icon.GetData(), sizeof(before)), 0);
    EXPECT_TRUE(IconExists());
}
} // namespace
