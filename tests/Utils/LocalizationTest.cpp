// Localisation over the player's own Languages.xml: every text the programs
// pass in has a translation in every language, translations keep the printf
// conversions of their English text and fit the code page of their language.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <tinyxml.h>
#include <windows.h>

#include "CapturedLog.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "TempFolder.h"
#include "Utils/Localization.h"

namespace
{
// The tags must match the TextBlock elements of the file character for character, case included:
// "screensaver" is refused further down. The settings block comes first in the file, so its texts
// are in force until SelectTextBlock is called.
const char kSettingsBlock[] = "Screensaver Settings Dialog";
const char kPlayerBlock[] = "Screensaver";
// Every text is checked against each of these tags. A language added here also needs its code page
// in CodepageOf and a row in LanguagesOfTheBuiltInFile.
const char* const kLanguages[] = {"ru", "en", "de", "fr"};

// Texts of the settings program's dialogs and messages, and the player's
// message for a missing resource, looked up before any block is selected.
const char* const kSettingsTexts[] = {
    // settings dialog as designed
    "Use desktop settings", "Video mode selection", "OK", "Cancel", "Products",
    "Please take a look at our web site for more great 3D screensavers", "Options", "Exit on mouse move",
    "Visit...", "Gamma control: 1.0", "Show a blank screen on all monitors", "Monitor selection",
    "Monitor aspect ratio:", "Widescreen emulation", "Sound options", "Music volume: 100%", "Enable music",
    "Video options", "Edit Playlist...", "Play my music", "Enable sounds", "Sounds volume: 100%",
    "High quality graphics", "Animated Wallpaper options", "Run at Windows startup",
    // texts the settings dialog builds
    "Gamma control: %.2f", "Sounds volume: %.01i%%", "Music volume: %.01i%%", "%s %s Configuration",
    "Error writing to the system registry. Please NOTE: You need to have sufficient administrative rights to run "
    "this program successfully.",
    "Error!", "5:4 (most LCDs 17-19\")", "4:3 (CRT, most LCDs 15, 20-21\")", "16:9 (widescreen LCDs)",
    "16:10 (most widescreen LCDs)", "21:9 (ultra widescreen LCDs)", "Autodetect", "Multi-monitor: %s master",
    // starting the player
    "Can't find the main file! Please reinstall screensaver.",
    "Can't start the screensaver! Error code: %u. Please try to restart your computer.",
    // playlist dialog
    "Playlist", "Add...", "Remove", "All supported files", "Playlist Files",
    // the player's message before it selects its own block
    "Can't find the resource file! Please reinstall screensaver.",
    // controls without text
    "",
};

// The printf conversions of a text, in order ("%%" included).
std::vector<std::string> Conversions(const std::string& strText)
{
    // Works on single bytes, which suits UTF-8 as well as the ANSI code pages used here, because a
    // percent sign and the conversion letters are plain ASCII in all of them.
    std::vector<std::string> conversions;
    for (size_t i = 0; i < strText.size(); ++i)
    {
        if (strText[i] != '%')
            continue;
        // Skips flags, width, precision and length modifiers, so nEnd lands on the conversion
        // letter. "Music volume: %.01i%%" gives "%.01i" with nEnd on the i, then "%%", since a
        // percent sign is not in the skipped set.
        size_t nEnd = strText.find_first_not_of("-+ #0123456789.hlLqjzt", i + 1);
        // A percent sign with nothing but modifiers after it, as in "Sounds volume: 100%", counts
        // as a conversion of its own, here "%". A translation that drops the sign therefore
        // compares unequal.
        if (nEnd == std::string::npos)
        {
            conversions.push_back(strText.substr(i));
            break;
        }
        conversions.push_back(strText.substr(i, nEnd - i + 1));
        // Continues behind the conversion letter. Without this the second sign of "%%" would be
        // taken for the start of another conversion.
        i = nEnd;
    }
    return conversions;
}

// Russian takes 1251 and any other tag 1252, the same pairs that LanguagesOfTheBuiltInFile expects
// from the class itself. A language with a third code page needs a branch here, or its round trip
// would be tested against the wrong character set.
unsigned CodepageOf(const char* pszLanguage)
{
    return std::string(pszLanguage) == "ru" ? 1251 : 1252;
}

// Reads the file as raw UTF-8 from the resources of the test program, which is what the null
// module handle means. This goes past the Localization class, so entries can be checked that no
// table of texts mentions.
std::string BuiltInText()
{
    HRSRC hResource = FindResourceA(nullptr, MAKEINTRESOURCEA(Localization::kPlayerResourceId), RT_RCDATA);
    HGLOBAL hData = LoadResource(nullptr, hResource);
    // The length comes from SizeofResource because resource data does not have to end with a zero.
    // LockResource gives a pointer into the loaded module, so nothing has to be freed after the
    // copy.
    return std::string(static_cast<const char*>(LockResource(hData)), SizeofResource(nullptr, hResource));
}

// Looks up each text in each language through one object. The block is selected once and has to
// stay in force while the language changes. The ASSERT checks leave only this helper, while the
// EXPECT checks go on, so one run lists every text that fails.
void ExpectTranslatedEverywhere(const char* pszBlock, const char* const* texts, size_t nCount)
{
    // The empty path means that there is no file on disk to read, so the texts come from the
    // built-in resource.
    Localization localization(std::string(), Localization::kPlayerResourceId);
    ASSERT_TRUE(localization.SelectTextBlock(pszBlock));
    for (const char* pszLanguage : kLanguages)
    {
        ASSERT_TRUE(localization.SelectLanguage(pszLanguage));
        for (size_t i = 0; i < nCount; ++i)
        {
            std::string strTranslation;
            EXPECT_TRUE(localization.Translate(texts[i], strTranslation)) << pszLanguage << ": " << texts[i];
            // Only the empty text may have an empty translation. An entry left blank in the file
            // would otherwise pass as translated and clear a control's text.
            EXPECT_EQ(*texts[i] == '\0', strTranslation.empty()) << pszLanguage << ": " << texts[i];
            // Order counts as well as number: the arguments are passed in the order of the English
            // text, so a translation that swapped "%s" and "%u" would read the wrong argument
            // types.
            EXPECT_EQ(Conversions(texts[i]), Conversions(strTranslation)) << pszLanguage << ": " << texts[i];
        }
    }
}

TEST(Localization, PlayerTextsAreTranslatedIntoEveryLanguage)
{
    // The player's own table of the texts it translates ("Screensaver" block).
    ExpectTranslatedEverywhere(kPlayerBlock, PlayerTexts::kAll, PlayerTexts::kAllCount);
}

TEST(Localization, SettingsTextsAreTranslatedIntoEveryLanguage)
{
    // The count is taken from the array, so a text added to kSettingsTexts is checked without a
    // change here.
    ExpectTranslatedEverywhere(kSettingsBlock, kSettingsTexts, sizeof(kSettingsTexts) / sizeof(kSettingsTexts[0]));
}

// Walks the parsed file itself instead of a list of texts, so an entry is checked even if neither
// table above names it. The Tag of a Var is the English text and its String children hold the
// translations.
TEST(Localization, EveryTranslationKeepsItsConversionsAndFitsItsCodePage)
{
    TiXmlDocument document;
    // The temporary string lives until Parse returns. That is long enough, because TinyXML copies
    // names and values into its own nodes.
    document.Parse(BuiltInText().c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    ASSERT_FALSE(document.Error()) << document.ErrorDesc();
    TiXmlElement* pRoot = document.FirstChildElement("Root");
    ASSERT_NE(nullptr, pRoot);

    // Collects the block tags in file order for the comparison at the end of the test.
    std::vector<std::string> blocks;
    for (TiXmlElement* pBlock = pRoot->FirstChildElement("TextBlock"); pBlock;
         pBlock = pBlock->NextSiblingElement("TextBlock"))
    {
        blocks.push_back(pBlock->Attribute("Tag"));
        for (TiXmlElement* pVar = pBlock->FirstChildElement("Var"); pVar; pVar = pVar->NextSiblingElement("Var"))
        {
            const std::string strTag = pVar->Attribute("Tag");
            for (const char* pszLanguage : kLanguages)
            {
                // Starts at null for each language, so that after the loop null means no String
                // was found, and a value already set means a second one was.
                const char* pszText = nullptr;
                for (TiXmlElement* p = pVar->FirstChildElement("String"); p; p = p->NextSiblingElement("String"))
                {
                    if (std::string(p->Attribute("Lang")) == pszLanguage)
                    {
                        // Two entries for one language are an error in the built-in file. The
                        // class itself accepts them and uses the last, as
                        // FileOnDiskTakesThePlaceOfTheResource shows.
                        EXPECT_EQ(nullptr, pszText) << "two " << pszLanguage << " texts for " << strTag;
                        pszText = p->Attribute("Text");
                    }
                }
                // Ends the whole test at the first missing translation, because the checks below
                // read pszText.
                ASSERT_NE(nullptr, pszText) << "no " << pszLanguage << " text for " << strTag;
                const std::string strText = pszText;
                EXPECT_EQ(strTag.empty(), strText.empty()) << pszLanguage << ": " << strTag;
                EXPECT_EQ(Conversions(strTag), Conversions(strText)) << pszLanguage << ": " << strTag;

                unsigned nCodepage = CodepageOf(pszLanguage);
                // A character that the code page lacks turns into "?" on the way out and stays "?"
                // on the way back, so the texts differ. A Cyrillic letter in a German text would
                // be found this way.
                EXPECT_EQ(strText,
                          Localization::CodepageToUtf8(Localization::Utf8ToCodepage(strText, nCodepage), nCodepage))
                    << pszLanguage << ": " << strText;
            }
        }
        // Each block ends with the empty text, so that controls without text stay empty.
        TiXmlElement* pLast = pBlock->LastChild("Var") ? pBlock->LastChild("Var")->ToElement() : nullptr;
        ASSERT_NE(nullptr, pLast);
        EXPECT_EQ(std::string(), pLast->Attribute("Tag"));
    }
    // The order is part of the check: the first block is the one used before any selection. A new
    // block has to be added to this list.
    EXPECT_EQ((std::vector<std::string>{kSettingsBlock, kPlayerBlock}), blocks);
}

TEST(Localization, LanguagesOfTheBuiltInFile)
{
    const struct
    {
        const char* pszTag;
        unsigned nCodepage;
    } languages[] = {{"ru", 1251}, {"en", 1252}, {"de", 1252}, {"fr", 1252}};
    Localization localization(std::string(), Localization::kPlayerResourceId);
    // Checked before any SelectLanguage call, so this is the language a new object starts with.
    EXPECT_EQ("en", localization.GetLanguageTag());
    for (const auto& language : languages)
    {
        ASSERT_TRUE(localization.SelectLanguage(language.pszTag));
        EXPECT_EQ(language.pszTag, localization.GetLanguageTag());
        // The code page has to follow each change of language, here from 1251 to 1252 after the
        // first row.
        EXPECT_EQ(language.nCodepage, localization.GetCodepage());
    }
}

TEST(Localization, TranslationsComeInTheirCodePage)
{
    // The expected texts hold one byte per character. The Russian word for "Cancel" is six bytes,
    // CE F2 EC E5 ED E0, where UTF-8 would take twelve. Hex escapes keep these bytes independent
    // of the encoding of the source file.
    const struct
    {
        const char* pszLanguage;
        const char* pszBlock;
        const char* pszText;
        const char* pszExpected;  // in the language's code page
    } cases[] = {
        {"de", kSettingsBlock, "Cancel", "Abbrechen"},
        {"en", kSettingsBlock, "Cancel", "Cancel"},
        {"fr", kSettingsBlock, "%s %s Configuration", "Configuration de %s %s"},
        {"ru", kSettingsBlock, "Cancel", "\xCE\xF2\xEC\xE5\xED\xE0"},
        {"de", kPlayerBlock, "Exit", "Beenden"},
        {"fr", kPlayerBlock, "Not enough memory.", "M\xE9moire insuffisante."},
        {"ru", kPlayerBlock, "Exit", "\xC2\xFB\xF5\xEE\xE4"},
    };
    // One object serves all the cases, so the rows also check that changes of language and block
    // leave nothing behind from the row before.
    Localization localization(std::string(), Localization::kPlayerResourceId);
    for (const auto& c : cases)
    {
        ASSERT_TRUE(localization.SelectLanguage(c.pszLanguage));
        ASSERT_TRUE(localization.SelectTextBlock(c.pszBlock));
        EXPECT_EQ(c.pszExpected, localization.TranslateString(c.pszText)) << c.pszLanguage << ": " << c.pszText;
    }
}

TEST(Localization, TextsWithoutTranslationStayAndAreLogged)
{
    Localization localization(std::string(), Localization::kPlayerResourceId);
    ASSERT_TRUE(localization.SelectLanguage("de"));
    ASSERT_TRUE(localization.SelectTextBlock(kPlayerBlock));

    // Three ways to miss: "Add..." exists only in the settings block, "exit" differs from the
    // listed "Exit" in case, and the last text is in neither block.
    const char* const missing[] = {"Add...", "exit", "Not in the file"};
    for (const char* pszText : missing)
    {
        // A new capture for each text lets the comparison below be exact: one miss logs one line.
        CCapturedLog log;
        std::string strOut;
        EXPECT_FALSE(localization.Translate(pszText, strOut));
        // The output receives the source text even though the call fails, so a caller that ignores
        // the result still has something to show.
        EXPECT_EQ(pszText, strOut);
        EXPECT_EQ(std::string("Can't translate string \"") + pszText + "\"\n", log.Text());
    }

    // The empty text is no miss. Each block has an entry for it, so it comes back empty and
    // nothing is logged.
    CCapturedLog log;
    EXPECT_EQ("", localization.TranslateString(""));
    EXPECT_EQ("", log.Text());
}

TEST(Localization, UnknownLanguageOrBlockChangesNothing)
{
    Localization localization(std::string(), Localization::kPlayerResourceId);
    // A refused selection returns false and leaves the earlier language and block in force, which
    // the lookups after it confirm.
    EXPECT_FALSE(localization.SelectLanguage("xx"));
    EXPECT_EQ("en", localization.GetLanguageTag());
    EXPECT_FALSE(localization.SelectTextBlock("screensaver"));
    // Still the first block of the file.
    EXPECT_EQ("Playlist", localization.TranslateString("Playlist"));
    // Changing only the language is enough to change the texts; the block does not have to be
    // selected again.
    ASSERT_TRUE(localization.SelectLanguage("de"));
    EXPECT_EQ("Wiedergabeliste", localization.TranslateString("Playlist"));
}

TEST(Localization, ProcessWideInstanceStartsInEnglishOnTheFirstBlock)
{
    // Holds as long as no other test in this program selects a language or block on the shared
    // g_Localization. The other tests use objects of their own for that reason.
    EXPECT_EQ("en", g_Localization.GetLanguageTag());
    CCapturedLog log;
    EXPECT_EQ("Cancel", g_Localization.TranslateString("Cancel"));
    // The log tells a hit from a miss here. "Cancel" is its own English translation, so the text
    // alone would look the same either way, but a miss would have logged a line.
    EXPECT_EQ("", log.Text());
}

TEST(Localization, FileOnDiskTakesThePlaceOfTheResource)
{
    CTempFolder folder("localization_");
    // The file starts with a UTF-8 byte order mark, which the loader has to accept. Its only block
    // is "B", and it has a tag with a line break, two German strings for one text, and a text
    // without a German string.
    folder.WriteFile("Languages.xml",
                     "\xEF\xBB\xBF<Root><Languages><Language Tag=\"en\" Codepage=\"1252\" Name=\"English\"/>"
                     "<Language Tag=\"de\" Codepage=\"1252\" Name=\"Deutsch\"/></Languages>"
                     "<TextBlock Tag=\"B\"><Var Tag=\"Two&#10;lines\"><String Lang=\"de\" Text=\"Zwei&#10;Zeilen\"/>"
                     "<String Lang=\"de\" Text=\"Zwei &#10;Zeilen\"/></Var>"
                     "<Var Tag=\"Only English\"><String Lang=\"en\" Text=\"Only English\"/></Var></TextBlock></Root>");
    // Both sources are given and the file wins, since it can be read.
    Localization localization(folder.File("Languages.xml"), Localization::kPlayerResourceId);
    ASSERT_TRUE(localization.SelectLanguage("de"));
    // The resource has this block and the file does not, so the refusal shows that the two are not
    // merged. The failed call leaves the file's first block, "B", in force for the lookups below.
    EXPECT_FALSE(localization.SelectTextBlock(kPlayerBlock));

    // The last String of the language wins; line breaks come as character references.
    EXPECT_EQ("Zwei \nZeilen", localization.TranslateString("Two\nlines"));

    // A text without a String for the language is logged like a missing text.
    CCapturedLog log;
    std::string strOut;
    EXPECT_FALSE(localization.Translate("Only English", strOut));
    EXPECT_EQ("Only English", strOut);
    EXPECT_EQ("Can't translate string \"Only English\"\n", log.Text());
}

TEST(Localization, NothingToReadLeavesTextsAlone)
{
    CTempFolder folder("localization_");
    folder.WriteFile("NoLanguages.xml", "<Root><TextBlock Tag=\"B\"/></Root>");
    folder.WriteFile("Broken.xml", "<Root><Languages>");
    std::string strDeep = "<Root><Languages><Language Tag=\"de\" Codepage=\"1252\" Name=\"Deutsch\"/></Languages>";
    // Opens 100,000 elements and closes none of them. The depth must be refused before the parser
    // recurses, or the stack would run out before any error could be reported.
    for (int i = 0; i < 100000; ++i)
        strDeep += "<Var>";
    folder.WriteFile("Deep.xml", strDeep + "</Root>");

    // A file that does not load falls back to the resource; one without
    // languages, like a missing resource, registers nothing. A file nested
    // past what the parser's stack takes is not parsed at all.
    Localization fromBroken(folder.File("Broken.xml"), Localization::kPlayerResourceId);
    // The file ends with its elements still open, so it fails to parse. The starting language then
    // comes from the resource.
    EXPECT_EQ("en", fromBroken.GetLanguageTag());
    {
        CCapturedLog log;
        Localization fromDeep(folder.File("Deep.xml"), Localization::kPlayerResourceId);
        EXPECT_EQ("en", fromDeep.GetLanguageTag());
        // Only part of the line is searched for, so the rest of its wording may change. The
        // language check above shows that the resource was used after the refusal.
        EXPECT_NE(std::string::npos, log.Text().find("nests its elements more than 256 levels deep; it is not read"))
            << log.Text();
    }

    // The number 999 is a resource id with nothing behind it, so neither object has anything to
    // fall back on. The first has a readable file without a language list, the second no file at
    // all.
    Localization empties[] = {Localization(folder.File("NoLanguages.xml"), 999), Localization(std::string(), 999)};
    for (Localization& localization : empties)
    {
        CCapturedLog log;
        EXPECT_FALSE(localization.SelectLanguage("en"));
        // The first file does contain a block "B", but without languages its blocks are not
        // registered either.
        EXPECT_FALSE(localization.SelectTextBlock("B"));
        EXPECT_EQ("", localization.GetLanguageTag());
        std::string strOut;
        EXPECT_FALSE(localization.Translate("Cancel", strOut));
        EXPECT_EQ("Cancel", strOut);
        // With nothing loaded a miss is silent, unlike a miss in a loaded file. Otherwise a
        // program without its texts would log a line for every lookup.
        EXPECT_EQ("", log.Text());
    }
}

TEST(Localization, DialogTextsAreTranslatedInPlace)
{
    Localization localization(std::string(), Localization::kPlayerResourceId);
    ASSERT_TRUE(localization.SelectLanguage("de"));
    ASSERT_TRUE(localization.SelectTextBlock(kSettingsBlock));

    // A plain STATIC window stands in for the dialog. It is created without WS_VISIBLE, so nothing
    // appears on the screen during the test.
    HWND hDialog = CreateWindowA("STATIC", "Cancel", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, hDialog);
    // One text with a translation, one empty and one without an entry, so the three outcomes can
    // be told apart by window and by log line.
    const char* const children[] = {"Edit Playlist...", "", "Not listed"};
    std::vector<HWND> childWindows;
    for (const char* pszText : children)
        childWindows.push_back(
            CreateWindowA("STATIC", pszText, WS_CHILD, 0, 0, 10, 10, hDialog, nullptr, nullptr, nullptr));
    // Its text has a translation, but it is a child of a child. It must keep "Cancel", which shows
    // that TranslateDialog changes the window itself and its direct children and goes no deeper.
    HWND hGrandchild =
        CreateWindowA("STATIC", "Cancel", WS_CHILD, 0, 0, 5, 5, childWindows[0], nullptr, nullptr, nullptr);

    // The capture starts after the windows exist, so the log holds only what TranslateDialog
    // writes.
    CCapturedLog log;
    localization.TranslateDialog(hDialog);

    auto text = [](HWND hWnd) {
        char szText[256] = {};
        GetWindowTextA(hWnd, szText, sizeof(szText));
        return std::string(szText);
    };
    EXPECT_EQ("Abbrechen", text(hDialog));
    EXPECT_EQ("Wiedergabeliste bearbeiten...", text(childWindows[0]));
    EXPECT_EQ("", text(childWindows[1]));
    EXPECT_EQ("Not listed", text(childWindows[2]));
    EXPECT_EQ("Cancel", text(hGrandchild));
    EXPECT_EQ("Can't translate string \"Not listed\"\n", log.Text());
    // Destroying the parent destroys its child windows too, so they need no calls of their own.
    DestroyWindow(hDialog);
}

TEST(Localization, CodePagesRoundTrip)
{
    // Every character of both code pages survives the way through UTF-8.
    const struct
    {
        unsigned nCodepage;
        const char* pszUnused;  // bytes the code page leaves undefined
    } codepages[] = {{1251, "\x98"}, {1252, "\x81\x8D\x8F\x90\x9D"}};
    for (const auto& codepage : codepages)
    {
        std::string strAll;
        // Starts at the space, which leaves out the control characters and also zero, which strchr
        // would find at the end of any string. Of 224 codes, 223 remain for 1251 and 219 for 1252.
        for (int c = 0x20; c <= 0xFF; ++c)
        {
            // strchr converts its argument to char before comparing, so codes above 0x7F match
            // even where char is signed.
            if (!std::strchr(codepage.pszUnused, c))
                strAll += static_cast<char>(c);
        }
        std::string strUtf8 = Localization::CodepageToUtf8(strAll, codepage.nCodepage);
        EXPECT_EQ(strAll, Localization::Utf8ToCodepage(strUtf8, codepage.nCodepage)) << codepage.nCodepage;
    }

    // The system code page of the tests is 1252.
    EXPECT_EQ("\xC3\xA9t\xC3\xA9", Localization::AnsiToUtf8("\xE9t\xE9"));
    // A character the code page lacks becomes the default character.
    EXPECT_EQ("?", Localization::Utf8ToCodepage("\xD0\x96", 1252));
}
}
