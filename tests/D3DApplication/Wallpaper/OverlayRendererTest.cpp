// The DirectDraw overlay on Wine, which has no overlays: the set-up ends at
// the caps check with its log lines, and the desktop state stays inactive
// (the desktop settings are then ours to restore, the colour included).
#include <gtest/gtest.h>

#include "../../Utils/CapturedLog.h"
#include "D3DApplication/Wallpaper/OverlayRenderer.h"
#include "D3DApplication/Wallpaper/RenderToDesktop.h"

namespace
{
TEST(OverlayRenderer, WithoutOverlayCapsTheSetUpFailsAndSaysWhy)
{
    CCapturedLog log;
    OverlayRenderer renderer;
    EXPECT_EQ(renderer.InitDirectDraw(640, 480), E_FAIL);
    EXPECT_FALSE(renderer.IsInitialized());
    EXPECT_EQ(log.Text(), "Initializing overlay desktop renderer.\n"
                          "Direct draw initialized correctly.\n"
                          "Bad overlay caps.\n"
                          "Overlay.Enabled (false).\n"
                          "Overlay.Stretch(false).\n"
                          "Overlay.DestCKey(false).\n");
    const DWORD pixels[4] = {};
    EXPECT_EQ(renderer.UpdateFrame(pixels, 8), E_FAIL);
    EXPECT_EQ(renderer.ShowOverlay(kOverlayColorKey), E_FAIL);
}

TEST(OverlayRenderer, FailedStartLeavesTheDesktopStateInactive)
{
    RenderToDesktop desktop("C:\\nowhere\\Background.bmp");
    desktop.SaveDesktopSettings();
    EXPECT_EQ(desktop.StartOverlayRenderer(640, 480), E_FAIL);
    EXPECT_FALSE(desktop.IsActive());
    EXPECT_EQ(desktop.GetRenderer(), nullptr);
    EXPECT_TRUE(desktop.GetBackup().ManagesBackgroundColor());
    EXPECT_EQ(desktop.ShowWithColorKey(), E_FAIL);
    EXPECT_EQ(desktop.RestoreDesktopSettings(), S_OK);
}
} // namespace
