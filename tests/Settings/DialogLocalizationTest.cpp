// Translating a dialog by the texts its windows show: the window itself and
// its direct children, in the language and text block selected, from the
// settings program's copy of Languages.xml (resource 11).
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <windows.h>

#include "SettingsResources.h"
#include "Utils/Localization.h"

namespace
{
std::string TextOf(HWND hWnd)
{
    char szText[4096] = {};
    GetWindowTextA(hWnd, szText, sizeof(szText));
    return szText;
}

// A window that stands for a dialog, with children showing the given texts.
class TestDialog
{
public:
    TestDialog(const char* pszTitle, std::initializer_list<std::string> childTexts)
    {
        m_hWnd = CreateWindowA("STATIC", pszTitle, WS_OVERLAPPED, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
        for (const std::string& text : childTexts)
            m_Children.push_back(
                CreateWindowA("BUTTON", text.c_str(), WS_CHILD, 0, 0, 50, 20, m_hWnd, nullptr, nullptr, nullptr));
    }
    ~TestDialog() { DestroyWindow(m_hWnd); }
    HWND Get() const { return m_hWnd; }
    HWND Child(size_t n) const { return m_Children[n]; }

private:
    HWND m_hWnd;
    std::vector<HWND> m_Children;
};
} // namespace

TEST(DialogLocalization, TranslatesTheWindowAndItsChildrenOnly)
{
    Localization localization(std::string(), IDR_LANGUAGES);
    ASSERT_TRUE(localization.SelectLanguage("de"));
    ASSERT_TRUE(localization.SelectTextBlock("Screensaver Settings Dialog"));
    EXPECT_EQ(localization.GetLanguageTag(), "de");

    const std::string longText(1500, 'x');
    TestDialog dialog("Playlist", {"Cancel", "", "Not a listed text", "Edit Playlist...", longText});
    HWND hGrandchild =
        CreateWindowA("BUTTON", "Cancel", WS_CHILD, 0, 0, 10, 10, dialog.Child(0), nullptr, nullptr, nullptr);
    localization.TranslateDialog(dialog.Get());

    EXPECT_EQ(TextOf(dialog.Get()), "Wiedergabeliste");
    EXPECT_EQ(TextOf(dialog.Child(0)), "Abbrechen");
    EXPECT_EQ(TextOf(dialog.Child(1)), "");
    EXPECT_EQ(TextOf(dialog.Child(2)), "Not a listed text");
    EXPECT_EQ(TextOf(dialog.Child(3)), "Wiedergabeliste bearbeiten...");
    // Looked up cut to the buffer, not found, kept whole.
    EXPECT_EQ(TextOf(dialog.Child(4)), longText);
    // Grandchildren are not visited.
    EXPECT_EQ(TextOf(hGrandchild), "Cancel");
}

TEST(DialogLocalization, TheOtherBlockLeavesTheDialogInEnglish)
{
    Localization localization(std::string(), IDR_LANGUAGES);
    ASSERT_TRUE(localization.SelectLanguage("fr"));
    EXPECT_FALSE(localization.SelectTextBlock("screensaver settings dialog"));
    ASSERT_TRUE(localization.SelectTextBlock("Screensaver"));

    TestDialog dialog("Playlist", {"Add...", "Remove", "Exit"});
    localization.TranslateDialog(dialog.Get());
    EXPECT_EQ(TextOf(dialog.Child(0)), "Add...");
    EXPECT_EQ(TextOf(dialog.Child(1)), "Remove");
    // The player's block has this one.
    EXPECT_EQ(TextOf(dialog.Child(2)), "Quitter");
}

TEST(DialogLocalization, RussianTextsComeInTheirCodePage)
{
    Localization localization(std::string(), IDR_LANGUAGES);
    ASSERT_TRUE(localization.SelectLanguage("ru"));
    ASSERT_TRUE(localization.SelectTextBlock("Screensaver Settings Dialog"));
    std::string translated;
    ASSERT_TRUE(localization.Translate("Cancel", translated));
    // "Отмена" in code page 1251.
    EXPECT_EQ(translated, "\xCE\xF2\xEC\xE5\xED\xE0");
}
