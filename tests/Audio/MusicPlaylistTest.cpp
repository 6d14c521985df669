// The music list's registry text and the M3U import on files made in a
// fresh folder: which lines become entries, relative and absolute paths, the
// text form, and the line-length limit of the import.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Audio/MusicFileCheck.h"
#include "Audio/MusicPlaylist.h"
#include "Utils/Log.h"

namespace
{
// A fresh folder under the temporary folder, with the current directory moved
// into an empty sub-folder "cwd" for the test and back afterwards.
class PlaylistFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // Tests of one process often start within the same tick: the count
        // keeps their folders apart.
        static unsigned s_nFolders = 0;
        char name[64];
        std::snprintf(name, sizeof(name), "playlist-%lu-%u\\", GetCurrentProcessId(), ++s_nFolders);
        m_Folder = std::string(temp) + name;
        ASSERT_TRUE(CreateDirectoryA(m_Folder.c_str(), nullptr));
        ASSERT_TRUE(CreateDirectoryA((m_Folder + "cwd").c_str(), nullptr));
        GetCurrentDirectoryA(MAX_PATH, m_SavedCurrent);
        ASSERT_TRUE(SetCurrentDirectoryA((m_Folder + "cwd").c_str()));
    }
    void TearDown() override { SetCurrentDirectoryA(m_SavedCurrent); }

    // Writes the bytes to folder + name and returns the full path.
    std::string Write(const std::string& name, const std::string& bytes = "x")
    {
        const std::string path = m_Folder + name;
        FILE* pFile = std::fopen(path.c_str(), "wb");
        if (pFile != nullptr)
        {
            std::fwrite(bytes.data(), 1, bytes.size(), pFile);
            std::fclose(pFile);
        }
        return path;
    }

    static std::vector<std::string> Entries(const MusicPlaylist& list)
    {
        std::vector<std::string> out;
        for (size_t i = 0; i < list.GetCount(); ++i)
            out.push_back(list.GetEntry(i));
        return out;
    }

    std::string m_Folder;
    char m_SavedCurrent[MAX_PATH] = {};
};

TEST_F(PlaylistFolder, OnlyLinesNamingExistingFilesBecomeEntries)
{
    const std::string a = Write("a.mp3");
    const std::string b = Write("b.ogg");
    const std::string missing = m_Folder + "gone.ogg";
    const struct
    {
        const char* pszWhat;
        std::string text;
        std::vector<std::string> expected;
    } cases[] = {
        {"empty lines and comments are skipped", a + "\n\n#EXTM3U\n" + b + "\n", {a, b}},
        {"a missing file is dropped silently", a + "\n" + missing + "\n" + b + "\n", {a, b}},
        {"the last line needs no line feed", a + "\n" + b, {a, b}},
        {"a carriage return stays part of the path", a + "\r\n" + b + "\r\n", {}},
        // (Windows itself drops trailing spaces of a path, not leading ones.)
        {"lines are not trimmed", " " + a + "\n", {}},
        {"a folder counts as existing", m_Folder + "cwd\n", {m_Folder + "cwd"}},
        {"an empty text adds nothing", "", {}},
    };
    for (const auto& c : cases)
    {
        MusicPlaylist list;
        EXPECT_EQ(list.Parse("", c.text), !c.expected.empty()) << c.pszWhat;
        EXPECT_EQ(Entries(list), c.expected) << c.pszWhat;
    }
}

TEST_F(PlaylistFolder, RelativeLinesAreTriedBehindTheFolderThenAsWritten)
{
    // "song.ogg" in the list's folder wins; "here.ogg" exists only in the
    // current directory; "nowhere.ogg" nowhere.
    const std::string song = Write("song.ogg");
    Write("cwd\\here.ogg");
    MusicPlaylist list;
    EXPECT_TRUE(list.Parse(m_Folder, "song.ogg\nhere.ogg\nnowhere.ogg\n"));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{song, "here.ogg"}));
}

TEST_F(PlaylistFolder, TheResultCountsEntriesHeldBefore)
{
    MusicPlaylist list;
    list.AddEntry("kept");
    EXPECT_TRUE(list.Parse("", m_Folder + "missing.ogg\n"));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST_F(PlaylistFolder, TheTextFormRoundTripsAndEntriesCanBeRemoved)
{
    const std::string a = Write("one.ogg");
    const std::string b = Write("two.mp3");
    MusicPlaylist list;
    std::string text = "kept:";
    list.ToText(text);
    EXPECT_EQ(text, "kept:") << "an empty list appends nothing";

    list.AddEntry(a);
    list.AddEntry(m_Folder + "gone.wav");
    list.AddEntry(b);
    text.clear();
    list.ToText(text);
    EXPECT_EQ(text, a + "\n" + m_Folder + "gone.wav\n" + b + "\n");

    MusicPlaylist back;
    EXPECT_TRUE(back.Parse("", text));
    EXPECT_EQ(Entries(back), (std::vector<std::string>{a, b}));

    list.RemoveEntry(1);
    list.RemoveEntry(7); // past the end: nothing
    EXPECT_EQ(Entries(list), (std::vector<std::string>{a, b}));
    list.RemoveEntry(0);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{b}));
    EXPECT_EQ(list.GetEntry(5), "");
}

TEST_F(PlaylistFolder, AnM3uFileAddsItsRelativeAndAbsoluteEntries)
{
    const std::string nearSong = Write("near.ogg");
    const std::string farSong = Write("cwd\\far.mp3");
    // Windows line ends, extended lines, an absolute path and a missing file.
    const std::string m3u = Write("list.m3u", "#EXTM3U\r\n#EXTINF:12,Near\r\nnear.ogg\r\n" + farSong +
                                                  "\r\nmissing.ogg\r\n\r\nnear.ogg");
    MusicPlaylist list;
    EXPECT_TRUE(ReadM3uPlaylist(list, m3u));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{nearSong, farSong, nearSong}));
}

// Lists as other programs write them: their line ends, a byte-order mark,
// blank lines, and lines that name the list's own folder.
TEST_F(PlaylistFolder, AnM3uImportKeepsOnlyTheFilesItNames)
{
    const std::string a = Write("a.ogg");
    const std::string b = Write("b.mp3");
    const struct
    {
        const char* pszWhat;
        std::string bytes;
    } cases[] = {
        {"line feeds", "a.ogg\nb.mp3\n"},
        {"CRLF", "a.ogg\r\nb.mp3\r\n"},
        {"carriage returns alone", "a.ogg\rb.mp3\r"},
        {"a last line ending in a lone CR", "a.ogg\r\nb.mp3\r"},
        {"a last line without a line end", "a.ogg\r\nb.mp3"},
        {"a UTF-8 byte-order mark", "\xEF\xBB\xBF" "a.ogg\r\nb.mp3\r\n"},
        {"a byte-order mark before the header", "\xEF\xBB\xBF#EXTM3U\na.ogg\nb.mp3\n"},
        {"blank and whitespace-only lines", "\n \na.ogg\n\t\n  \t \r\n\r\nb.mp3\n\n"},
        {"lines naming a folder", ".\na.ogg\n.\\\ncwd\nb.mp3\n" + m_Folder + "\n"},
    };
    for (const auto& c : cases)
    {
        MusicPlaylist list;
        EXPECT_TRUE(ReadM3uPlaylist(list, Write("list.m3u", c.bytes))) << c.pszWhat;
        EXPECT_EQ(Entries(list), (std::vector<std::string>{a, b})) << c.pszWhat;
    }
    MusicPlaylist onlyFolders;
    EXPECT_FALSE(ReadM3uPlaylist(onlyFolders, Write("folders.m3u", ".\n \n\n")));
    EXPECT_EQ(onlyFolders.GetCount(), 0u);
}

TEST_F(PlaylistFolder, AnM3uLineTooLongForTheBufferEndsTheImport)
{
    const std::string first = Write("first.ogg");
    const std::string last = Write("last.ogg");
    // 2022 characters still fit (a comment), 2023 do not.
    const std::string fits = "#" + std::string(2021, 'f');
    const std::string tooLong = std::string(2023, 'x');
    MusicPlaylist list;
    EXPECT_TRUE(ReadM3uPlaylist(list, Write("fits.m3u", "first.ogg\n" + fits + "\nlast.ogg\n")));
    EXPECT_EQ(Entries(list), (std::vector<std::string>{first, last}));

    MusicPlaylist cut;
    EXPECT_TRUE(ReadM3uPlaylist(cut, Write("cut.m3u", "first.ogg\n" + tooLong + "\nlast.ogg\n")));
    EXPECT_EQ(Entries(cut), (std::vector<std::string>{first}));

    MusicPlaylist lastLine;
    EXPECT_TRUE(ReadM3uPlaylist(lastLine, Write("lastline.m3u", "first.ogg\n" + tooLong)));
    EXPECT_EQ(Entries(lastLine), (std::vector<std::string>{first}));
}

TEST_F(PlaylistFolder, AnUnreadableM3uAddsNothing)
{
    MusicPlaylist list;
    EXPECT_FALSE(ReadM3uPlaylist(list, m_Folder + "none.m3u"));
    list.AddEntry("earlier");
    EXPECT_TRUE(ReadM3uPlaylist(list, m_Folder + "none.m3u"));
    EXPECT_EQ(list.GetCount(), 1u);
}

TEST(PathHasExtension, ComparesWithoutCase)
{
    const struct
    {
        const char* pszPath;
        const char* pszExtension;
        bool bExpected;
    } cases[] = {
        {"C:\\Music\\b.ogg", "ogg", true},  {"C:\\Music\\C.OGG", "ogg", true}, {"list.M3u", "m3u", true},
        {"a.mp3", "ogg", false},            {"og", "ogg", false},              {"", "ogg", false},
        {"C:\\Music\\flogg", "ogg", true}, // the last three characters, as the player always looked
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathHasExtension(c.pszPath, c.pszExtension), c.bExpected) << c.pszPath;
}
TEST_F(PlaylistFolder, EverySkippedLineIsToldWithItsReason)
{
    const std::string good = Write("good.ogg");
    const std::string empty = Write("empty.wav", "");
    const std::string missing = m_Folder + "gone.mp3";
    const std::string longLine = m_Folder + std::string(1 << 20, 'x') + ".mp3";
    // A name with characters no ANSI code page but UTF-8 holds, and its UTF-8
    // bytes as a list written in UTF-8 would hold them.
    const std::wstring wideName = L"\x4E50\x66F2.wav";
    std::vector<WCHAR> wideFolder(m_Folder.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, m_Folder.c_str(), -1, wideFolder.data(), static_cast<int>(wideFolder.size()));
    const std::wstring widePath = std::wstring(wideFolder.data()) + wideName;
    // Wine without a UTF-8 locale of the system cannot store such a name.
    const HANDLE hFile = CreateFileW(widePath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const bool bWideNames = hFile != INVALID_HANDLE_VALUE;
    if (bWideNames)
    {
        DWORD dwWritten = 0;
        WriteFile(hFile, "abc", 3, &dwWritten, nullptr);
        CloseHandle(hFile);
    }
    else
    {
        std::printf("The file system here takes no name outside ASCII: the UTF-8 name reads as missing\n");
    }
    char utf8[MAX_PATH * 4];
    WideCharToMultiByte(CP_UTF8, 0, widePath.c_str(), -1, utf8, sizeof(utf8), nullptr, nullptr);
    const std::string utf8Path = utf8;

    MusicPlaylist list;
    std::vector<std::string> skipped;
    list.Parse("", good + "\n" + missing + "\n#comment\n" + longLine + "\n" + empty + "\n" + utf8Path + "\n", &skipped);
    const bool bUtf8CodePage = GetACP() == CP_UTF8;
    std::vector<std::string> expectedSkipped = {missing, longLine};
    if (!bUtf8CodePage || !bWideNames)
        expectedSkipped.push_back(utf8Path);
    EXPECT_EQ(skipped, expectedSkipped);

    const struct
    {
        const char* pszWhat;
        std::string path;
        std::string reason;
    } cases[] = {
        {"a file that is there", good, ""},
        {"missing", missing, "no such file"},
        {"empty", empty, "the file is empty"},
        {"a folder", m_Folder + "cwd", "it is a folder"},
        {"a 1 MB line", longLine, "the path is longer than Windows allows (" + std::to_string(longLine.size()) + " characters)"},
        {"a UTF-8 name", utf8Path,
         !bWideNames ? "no such file" : bUtf8CodePage ? "" : "the name has characters outside the system's code page"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MusicFileProblem(c.path), c.reason) << c.pszWhat;

    // One line, the long path cut to its start.
    const size_t nMark = g_Log.GetText().size();
    LogSkippedMusic(longLine, MusicFileProblem(longLine));
    const std::string line = g_Log.GetText().substr(nMark);
    EXPECT_NE(line.find("Music: skipped \"" + longLine.substr(0, 300) + "...\": the path is longer"), std::string::npos);
    EXPECT_LT(line.size(), 500u);
}
} // namespace
