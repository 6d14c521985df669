// The log: line stamps, the line budget, the file, the bounded in-memory
// tail and two threads writing at once.
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TempFolder.h"
#include "Utils/Log.h"

namespace
{

// The stamp of FixedStamp below: hour, minute and second with two digits, and the 42 milliseconds
// padded to four, "0042".
const char kStamp[] = "13:05:09:0042 - ";
// Must follow the same layout as kStamp. Unstamped and the two-thread test both depend on it, so a
// change to the stamp format has to be made here too.
const char kStampPattern[] = "\\d\\d:\\d\\d:\\d\\d:\\d\\d\\d\\d - ";

SYSTEMTIME FixedStamp()
{
    SYSTEMTIME stamp = {};
    stamp.wHour = 13;
    stamp.wMinute = 5;
    stamp.wSecond = 9;
    stamp.wMilliseconds = 42;
    return stamp;
}

// Replaces every time stamp by "S - " so that texts compare exactly.
std::string Unstamped(const std::string& strText)
{
    // The pattern is not tied to line starts, so a stamp in the middle of a line is replaced too
    // and shows up in the comparison as an extra "S - ".
    return std::regex_replace(strText, std::regex(kStampPattern), "S - ");
}

// Splits at line feeds and drops them. A break at the end adds no empty line: "a\nb\n" and "a\nb"
// both give two lines. A carriage return stays at the end of its line, so texts read from a log
// file are only counted with this.
std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    for (size_t nBreak = strText.find('\n'); nBreak != std::string::npos; nBreak = strText.find('\n', nStart))
    {
        lines.push_back(strText.substr(nStart, nBreak - nStart));
        nStart = nBreak + 1;
    }
    if (nStart < strText.size())
        lines.push_back(strText.substr(nStart));
    return lines;
}

} // namespace

// bAtLineStart is the state passed in, and bEndsWithLineBreak is the state expected afterwards,
// which decides whether the next message begins with a stamp.
struct StampCase
{
    const char* pszText;
    bool bAtLineStart;
    std::string strExpected;
    bool bEndsWithLineBreak;
};

class LogTimestampLinesTest : public ::testing::TestWithParam<StampCase>
{
};

TEST_P(LogTimestampLinesTest, StampsEveryLineStart)
{
    const StampCase& c = GetParam();
    // A copy, because LogTimestampLines changes the flag through its reference and the parameter
    // is const.
    bool bAtLineStart = c.bAtLineStart;
    EXPECT_EQ(LogTimestampLines(c.pszText, bAtLineStart, FixedStamp()), c.strExpected);
    EXPECT_EQ(bAtLineStart, c.bEndsWithLineBreak);
}

// A stamp is written when text follows a break, not for the break itself: "a\nb\n" gets two
// stamps, not three, and the flag carries the third over to the next message. The empty message is
// the exception: at a line start it is stamped and leaves the line open.
INSTANTIATE_TEST_SUITE_P(
    Cases, LogTimestampLinesTest,
    ::testing::Values(StampCase{"a\nb\n", true, std::string(kStamp) + "a\n" + kStamp + "b\n", true},
                      StampCase{"abc", true, std::string(kStamp) + "abc", false},
                      StampCase{"\n\n", true, std::string(kStamp) + "\n" + kStamp + "\n", true},
                      StampCase{"", true, kStamp, false},
                      StampCase{"", false, "", false},
                      StampCase{"x\n", false, "x\n", true},
                      StampCase{"a\nb", false, std::string("a\n") + kStamp + "b", false},
                      StampCase{"a\r\nb\r\n", true, std::string(kStamp) + "a\r\n" + kStamp + "b\r\n", true}));

TEST(LogFile, MessagesContinueLinesUntilALineBreak)
{
    CLogFile log;
    LogPrintf(&log, "first %d\nsecond\n", 1);
    LogPrintf(&log, "part %s", "a");
    LogPrintf(&log, ", part b\n");
    // Each of the two breaks starts at a line start, so two lines appear that hold only a stamp.
    LogPrintf(&log, "\n\n");
    // An empty message still writes its stamp and opens a line. "tail" then continues that line
    // without a second stamp.
    LogPrintf(&log, "%s", "");
    EXPECT_FALSE(log.IsAtLineStart());
    LogPrintf(&log, "tail\n");
    EXPECT_EQ(Unstamped(log.GetText()),
              "S - first 1\nS - second\nS - part a, part b\nS - \nS - \nS - tail\n");
}

TEST(LogFile, DirectWriteIsNotStampedAndKeepsTheLineState)
{
    CLogFile log;
    LogPrintf(&log, "open line ");
    // Write adds no stamp and leaves the line flag alone. Although this text ends with a break,
    // the log still counts as being inside a line, so "continued" gets no stamp either.
    log.Write("Error: InitDeviceObjects FAILED!\n");
    EXPECT_FALSE(log.IsAtLineStart());
    LogPrintf(&log, "continued\n");
    EXPECT_EQ(Unstamped(log.GetText()), "S - open line Error: InitDeviceObjects FAILED!\ncontinued\n");
}

TEST(LogFile, LineBudgetSuspendsAndKeepsTheLastTenMessages)
{
    CLogFile log;
    // The budget counts lines: m1 to m3 use it up and the warning follows once. Of the twelve
    // later messages only the last ten are held, m6 to m15, while m4 and m5 are lost.
    log.SetMaxLines(3);
    for (int i = 1; i <= 15; ++i)
        log.Write(("m" + std::to_string(i) + "\n").c_str());
    EXPECT_EQ(log.GetText(),
              "m1\nm2\nm3\nWARNING! Maximum lines count was reached. Logging was suspended.\n");
    // A limit of -1 lifts the budget and writes the held messages behind the warning, oldest
    // first.
    log.SetMaxLines(-1);
    EXPECT_EQ(log.GetText(), "m1\nm2\nm3\nWARNING! Maximum lines count was reached. Logging was suspended.\n"
                             "m6\nm7\nm8\nm9\nm10\nm11\nm12\nm13\nm14\nm15\n");
    log.Write("after\n");
    EXPECT_EQ(log.GetText().substr(log.GetText().size() - 6), "after\n");

    // Zero suspends at once, without the warning.
    CLogFile quiet;
    // No line ever fitted, so there is no warning, but messages are held all the same and come out
    // when the limit is lifted.
    quiet.SetMaxLines(0);
    quiet.Write("held\n");
    EXPECT_EQ(quiet.GetText(), "");
    quiet.SetMaxLines(-1);
    EXPECT_EQ(quiet.GetText(), "held\n");
}

TEST(LogFile, LongMessagesAreCut)
{
    CLogFile log;
    std::string strLong(20000, 'x');
    LogPrintf(&log, "%s", strLong.c_str());
    std::string strText = log.GetText();
    ASSERT_EQ(Unstamped(strText).substr(0, 4), "S - ");
    // The limit applies to the message without its stamp: 4 characters of shortened stamp plus
    // kLogMaxMessageLength.
    EXPECT_EQ(Unstamped(strText).size(), 4 + kLogMaxMessageLength);
}

TEST(LogFile, FileGetsEveryMessageAtOnceAndTextStaysAfterClose)
{
    CTempFolder folder("VellumarLog");
    CLogFile log;
    // Written before a file is open, so it stays in memory only and must not turn up in the file
    // later.
    LogPrintf(&log, "before the file\n");
    ASSERT_TRUE(log.OpenFile(folder.File("test.log").c_str()));
    EXPECT_TRUE(log.IsFileOpen());
    EXPECT_EQ(log.GetFileName(), folder.File("test.log"));
    LogPrintf(&log, "one\n");
    log.Write("two\n");
    // Flushed at once: readable while the log still holds the file open. The
    // file is a text file: line breaks are stored as CR LF.
    EXPECT_EQ(Unstamped(folder.ReadFile("test.log")), "S - one\r\ntwo\r\n");
    EXPECT_TRUE(log.Close());
    EXPECT_FALSE(log.IsFileOpen());
    // Closing the file does not stop the log. The line goes to memory, and the file keeps its two
    // lines.
    LogPrintf(&log, "three\n");
    EXPECT_EQ(Unstamped(folder.ReadFile("test.log")), "S - one\r\ntwo\r\n");
    EXPECT_EQ(Unstamped(log.GetText()), "S - before the file\nS - one\ntwo\nS - three\n");
}

TEST(LogFile, OpeningAFileThatCannotBeCreatedKeepsLoggingInMemory)
{
    CTempFolder folder("VellumarLog");
    CLogFile log;
    // The folder does not exist and OpenFile does not create it. The failed call must leave the
    // log usable.
    EXPECT_FALSE(log.OpenFile(folder.File("missing folder\\test.log").c_str()));
    EXPECT_FALSE(log.IsFileOpen());
    LogPrintf(&log, "kept\n");
    EXPECT_EQ(Unstamped(log.GetText()), "S - kept\n");
}

TEST(LogFile, GlobalLogOpensItsFile)
{
    CTempFolder folder("VellumarLog");
    ASSERT_TRUE(LogOpenFile(folder.File("global.log").c_str()));
    LogPrintf(&g_Log, "global line\n");
    EXPECT_EQ(g_Log.GetFileName(), folder.File("global.log"));
    // Searches for the line instead of comparing the whole file, since g_Log is shared by the
    // program and its line state depends on what ran before.
    EXPECT_NE(folder.ReadFile("global.log").find("global line\r\n"), std::string::npos);
    // g_Log outlives this test, so the file has to be closed here and not left to a destructor.
    g_Log.Close();
    EXPECT_EQ(g_ExternLog.GetTarget(), &g_Log);
}

TEST(LogFile, InMemoryTextKeepsABoundedTailFromALineStart)
{
    CTempFolder folder("VellumarLog");
    CLogFile log;
    // A line takes 42 bytes: a stamp of 16, 25 characters and the break. The 500 lines make 21,000
    // bytes, so the tail has to be trimmed many times to stay within 1000.
    log.SetMemoryLimit(1000);
    ASSERT_TRUE(log.OpenFile(folder.File("tail.log").c_str()));
    for (int i = 0; i < 500; ++i)
        LogPrintf(&log, "line %03d of the tail test\n", i);
    log.Close();

    std::string strText = log.GetText();
    EXPECT_LE(strText.size(), 1000u);
    // At most 23 whole lines, or 966 bytes, fit the limit. The lower bound keeps the trimming from
    // throwing away much more than it must.
    EXPECT_GE(strText.size(), 700u);
    std::vector<std::string> lines = Lines(Unstamped(strText));
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "S - line 499 of the tail test");
    // Every kept line is whole and the lines are the newest ones in order.
    int nFirst = 500 - static_cast<int>(lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
    {
        char szExpected[64];
        snprintf(szExpected, sizeof(szExpected), "S - line %03d of the tail test", nFirst + static_cast<int>(i));
        EXPECT_EQ(lines[i], szExpected);
    }
    // The file keeps everything.
    EXPECT_EQ(Lines(folder.ReadFile("tail.log")).size(), 500u);
}

TEST(LogFile, TwoThreadsNeverInterleaveWithinAMessage)
{
    CLogFile log;
    const int kMessages = 400;
    auto writer = [&log](int nThread) {
        for (int i = 0; i < kMessages; ++i)
        {
            // Each message holds two lines and is written in one call; the
            // unfinished line of a message is finished by the next call of
            // the same thread.
            LogPrintf(&log, "T%d %d first\nT%d %d second\n", nThread, i, nThread, i);
        }
    };
    std::thread first(writer, 1);
    std::thread second(writer, 2);
    first.join();
    second.join();

    std::vector<std::string> lines = Lines(log.GetText());
    // Two threads with 400 messages of two lines make 1600 lines, about 47,000 characters. The
    // default memory limit has to hold them all, or the oldest would be missing here.
    ASSERT_EQ(lines.size(), 4u * kMessages);
    std::regex linePattern(std::string("^") + kStampPattern + "T(\\d) (\\d+) (first|second)$");
    // Indexed by thread number, 1 or 2, so entry 0 stays unused. Each entry is the message number
    // expected next from that thread.
    int nNext[3] = {0, 0, 0};
    // Takes the lines in pairs, since a message is two lines. If another thread got between them,
    // the thread or message numbers of a pair would differ.
    for (size_t i = 0; i < lines.size(); i += 2)
    {
        std::smatch first_match;
        std::smatch second_match;
        ASSERT_TRUE(std::regex_match(lines[i], first_match, linePattern)) << lines[i];
        ASSERT_TRUE(std::regex_match(lines[i + 1], second_match, linePattern)) << lines[i + 1];
        int nThread = std::stoi(first_match[1]);
        EXPECT_EQ(first_match[3], "first");
        EXPECT_EQ(second_match[3], "second");
        EXPECT_EQ(second_match[1], first_match[1]);
        EXPECT_EQ(second_match[2], first_match[2]);
        // Also checks the order: the messages of one thread appear in the order of its calls,
        // however the two threads alternate.
        EXPECT_EQ(std::stoi(first_match[2]), nNext[nThread]++);
    }
    EXPECT_EQ(nNext[1], kMessages);
    EXPECT_EQ(nNext[2], kMessages);
}
