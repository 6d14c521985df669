// The key hooks no message reaches yet: the debug cameras and the tuning
// panel's keys.
#include <gtest/gtest.h>

#include <memory>

#include "Scene/Camera.h"
#include "Scene/ControlledCamera.h"
#include "Scene/Object.h"
#include "TestScreensaverApp.h"

namespace
{
// The search starts at the object named Camera01 and goes on in name order to the first real
// camera. In the second row Camera01 is a plain object and Camera00 sorts before it, so Camera03
// is taken. Without a Camera01 there is no starting point, and Camera02 alone is not chosen.
TEST(DebugKeysTest, F1TakesTheFirstCameraFromCamera01OnAndF2TheControlledOne)
{
    const struct
    {
        const char* pszName;
        std::vector<std::pair<const char*, bool>> objects; // name, is a camera
        const char* pszExpected;                            // none: no camera
    } cases[] = {
        {"Camera01 itself", {{"Camera01", true}, {"Camera02", true}}, "Camera01"},
        {"the next camera in name order", {{"Camera01", false}, {"Camera00", true}, {"Camera03", true}}, "Camera03"},
        {"no Camera01", {{"Camera02", true}}, nullptr},
        {"no camera after it", {{"Camera01", false}, {"Dummy", false}}, nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestScreensaverApp app;
        app.m_pMainScene = new Scene(nullptr);
        for (const auto& object : c.objects)
        {
            std::unique_ptr<Object> pObject(object.second ? new Camera(object.first) : new Object(object.first));
            // release gives up the test's ownership, so the object is not deleted at the end of
            // this block while the scene still uses it.
            app.m_pMainScene->AddObject(pObject.release());
        }
        // The key counts as handled even in the rows where no camera is found.
        EXPECT_TRUE(app.OnDebugKey(nullptr, WM_KEYDOWN, VK_F1, 0));
        Camera* pCurrent = app.m_pMainScene->GetCurrentCamera();
        if (c.pszExpected == nullptr)
        {
            EXPECT_EQ(pCurrent, nullptr);
        }
        else
        {
            ASSERT_NE(pCurrent, nullptr);
            EXPECT_EQ(pCurrent->GetName(), c.pszExpected);
        }

        // Needs no camera in the scene, so it must work after a fruitless F1 as well.
        EXPECT_TRUE(app.OnDebugKey(nullptr, WM_KEYDOWN, VK_F2, 0));
        EXPECT_EQ(app.m_pMainScene->GetCurrentCamera()->GetName(), "ControlledCamera");
        EXPECT_FALSE(app.OnDebugKey(nullptr, WM_KEYDOWN, VK_F3, 0));
        EXPECT_FALSE(app.OnDebugKey(nullptr, WM_KEYUP, VK_F1, 0));
        delete app.m_pMainScene;
        // Cleared so that the application, destroyed at the end of this pass, is not left with a
        // dangling scene.
        app.m_pMainScene = nullptr;
    }
}

TEST(DebugKeysTest, TuningPanelTakesKeysOnlyWhileEnabled)
{
    TestScreensaverApp app;
    // The switch is itself a tuning value, a float where 0 is off and 1 is on.
    app.m_Tuning.GetLeaf("EnableControl").GetFirstValue().m_fValue = 0.0f;
    EXPECT_FALSE(app.OnTuningKey(nullptr, WM_KEYDOWN, VK_DOWN, 0));
    app.m_Tuning.GetLeaf("EnableControl").GetFirstValue().m_fValue = 1.0f;
    EXPECT_TRUE(app.OnTuningKey(nullptr, WM_KEYDOWN, VK_DOWN, 0));
    EXPECT_TRUE(app.OnTuningKey(nullptr, WM_CHAR, 'a', 0)) << "other messages are swallowed";
}
} // namespace
