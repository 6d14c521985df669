// A program that keeps Languages.xml under its own resource id (the settings
// program uses 11) defines g_Localization itself; the library's instance,
// which reads the player's id, must then stay out of the program.
#include <gtest/gtest.h>

#include "Utils/Localization.h"

namespace
{
const int kOwnResourceId = 11;
}

Localization g_Localization = InitLocalization(kOwnResourceId);

TEST(LocalizationOwnInstance, ProgramInstanceReadsItsOwnResource)
{
    ASSERT_EQ(nullptr, FindResourceA(nullptr, MAKEINTRESOURCEA(Localization::kPlayerResourceId), RT_RCDATA));
    EXPECT_EQ("en", g_Localization.GetLanguageTag());
    ASSERT_TRUE(g_Localization.SelectLanguage("de"));
    EXPECT_EQ("Abbrechen", g_Localization.TranslateString("Cancel"));
}
