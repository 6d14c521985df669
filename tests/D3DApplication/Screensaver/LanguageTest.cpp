// The player's texts in the user's language: with "Language" set to German
// the key bindings, the key-help notices and the loading text are German
// (in the language's code page), fixed for the whole run.
#include <gtest/gtest.h>

#include <string>

#include "D3DApplication/Screensaver/OnScreenNotices.h"
#include "Support/PlayerRegistry.h"
#include "TestVellumarApp.h"
#include "Utils/Localization.h"
#include "Utils/Log.h"

namespace
{
// The player is created once for the whole suite with German in its registry key, and the tests
// then read the texts it holds in memory. They share that one app, so each test first asserts the
// stored result of Create. Teardown closes the player through its own message loop and checks the
// log for device references that remain.
const char kTestApplicationName[] = "VellumarLanguageTest 3D Screensaver";
const char kTestProductKey[] = "Software\\Corvanta\\VellumarLanguageTest 3D Screensaver";
const unsigned kWesternCodePage = 1252;

// The player's strings are compared byte by byte, so the expected text needs its code page: "ö" is
// two bytes in UTF-8 but the single byte F6 in 1252.
std::string German(const char* pszUtf8)
{
    return Localization::Utf8ToCodepage(pszUtf8, kWesternCodePage);
}

class LanguageTest : public ::testing::Test
{
protected:
    // The key is emptied and filled before Create, because the language is fixed at the first text
    // and a later change no longer counts.
    static void SetUpTestSuite()
    {
        PlayerRegistry::ClearMakerSwitches();
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::SetReportedToday(kTestProductKey);
        PlayerRegistry::LogIntoCurrentFolder();
        PlayerRegistry::SetText(kTestProductKey, "Language", "3: de");
        s_pApp = new TestVellumarApp("", kTestApplicationName);
        s_hrCreate = s_pApp->Create(GetModuleHandleA(nullptr));
    }
    static void TearDownTestSuite()
    {
        const size_t mark = g_Log.GetText().size();
        if (s_pApp->m_hWnd != nullptr)
        {
            // The message waits in the queue until Run picks it up and ends its loop. Without a
            // window there is nothing to close, so a failed Create skips both.
            PostMessageA(s_pApp->m_hWnd, WM_CLOSE, 0, 0);
            s_pApp->Run();
        }
        s_pApp->ReleaseAfterRun();
        // A run that ends inside the fade-in still lets the device go: held
        // past the end of the program, it crashed the program on its way out.
        const std::string shutdown = g_Log.GetText().substr(mark);
        EXPECT_EQ(shutdown.find("references to the device remain"), std::string::npos) << shutdown;
        delete s_pApp;
        PlayerRegistry::DeleteKey(kTestProductKey);
        PlayerRegistry::ClearMakerSwitches();
    }

    static TestVellumarApp* s_pApp;
    static HRESULT s_hrCreate;
};
TestVellumarApp* LanguageTest::s_pApp = nullptr;
HRESULT LanguageTest::s_hrCreate = E_FAIL;

TEST_F(LanguageTest, KeyBindingsAndTheirNoticesAreGerman)
{
    ASSERT_EQ(s_hrCreate, S_OK);
    const std::string expected[] = {German(u8"- Hilfe"), German(u8"- Ton aus"),
                                    German(u8"- Bildschirmfoto in „Eigene Bilder“ speichern"),
                                    German(u8"- Einstellungen öffnen")};
    ASSERT_EQ(s_pApp->m_KeyBindings.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(s_pApp->m_KeyBindings[i].description, expected[i]);

    OnScreenNotices& notices = GetOnScreenNotices();
    // The notices are a shared object, so they are emptied first and the count below comes from
    // ToggleKeyHelp alone. Each binding adds two, with its description second, at 1, 3, 5 and 7.
    notices.m_Notices.clear();
    s_pApp->ToggleKeyHelp();
    ASSERT_EQ(notices.m_Notices.size(), 8u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(notices.m_Notices[i * 2 + 1].text, expected[i]);
}

TEST_F(LanguageTest, LoadingTextIsGerman)
{
    ASSERT_EQ(s_hrCreate, S_OK);
    s_pApp->m_LoadingScreen = LoadingScreenState();
    // With nothing done of 4, drawing with 1 gives one quarter, the 25% expected below.
    s_pApp->m_dwLoadingProgress = 0;
    s_pApp->m_dwLoadingTotal = 4;
    s_pApp->DrawLoadingScreen(1);
    ASSERT_FALSE(s_pApp->m_TextBatch.GetEntries().empty());
    EXPECT_EQ(s_pApp->m_TextBatch.GetEntries()[0].text, "Wird geladen... 25%");
    s_pApp->m_LoadingScreen.ReleasePicture();
}

TEST_F(LanguageTest, LanguageStaysWhatItWasAtTheFirstText)
{
    ASSERT_EQ(s_hrCreate, S_OK);
    PlayerRegistry::SetText(kTestProductKey, "Language", "3: fr");
    // The settings now report French while the texts stay German, which tells the stored language
    // from the one in use.
    s_pApp->ReadSettings();
    EXPECT_EQ(s_pApp->GetLanguage(), "fr");
    EXPECT_EQ(s_pApp->TranslateText("- Mute"), "- Ton aus");
}
} // namespace
