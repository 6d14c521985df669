// The crash report mail without a server: base64, the message's lines for
// 0, 1 and 2 attachments, line cutting at 72 characters, libcurl's read
// callback with rooms larger and smaller than a line, attachment names, and
// a send that finds no server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "D3DApplication/CrashHandling/CrashReportDialog.h"
#include "D3DApplication/CrashHandling/CrashReportMail.h"

namespace
{
// Each test fills a CrashReportMail, has ReadAll call the static ReadMailLine until it returns 0,
// as libcurl does during an upload, and compares the joined bytes with lines written out by hand.
// GetLines is compared with the same list, so a fault in building the lines can be told from one
// in handing them out. The mail keeps its own read position, which is why every full read starts
// with a new object. Attachments are real files in the current folder, written just before they
// are added.
const char kBoundary[] = "cd42448edf10bca4640bc7d6365e1961";

// Returns the name so that the call can stand directly as an argument of AddAttachment. The file
// is not deleted afterwards, and a later call with the same name replaces it.
std::string WriteFile(const std::string& name, const std::string& bytes)
{
    // Binary mode keeps "\r\n" in the sample log as two bytes; text mode on Windows would write
    // "\r\r\n" and change the base64.
    if (FILE* pFile = std::fopen(name.c_str(), "wb"))
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    return name;
}

// Because 37 is odd, the values repeat only after 256 bytes: 11, 48, 85 and so on, with i = 7
// giving 270 & 0xFF = 14. The longest sample has 200 bytes, so no value occurs twice in it and a
// lost or swapped line shows.
std::string Bytes(size_t count)
{
    std::string bytes;
    for (size_t i = 0; i < count; ++i)
        bytes += static_cast<char>((i * 37 + 11) & 0xFF);
    return bytes;
}

std::string Encode(const std::string& bytes)
{
    return Base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Must agree with kHeaderLines, which spells out the lines these three calls produce.
void AddHeaders(CrashReportMail& mail)
{
    mail.SetRecipient("reports@example.com");
    mail.SetSender("Crash Sender", "sender@example.com");
    mail.SetSubject("Crash report data");
}

// The Subject line ends with a single line break and no empty line, so an attachment's
// Content-Type line joins the same header block.
const std::vector<std::string> kHeaderLines = {"To: <reports@example.com>\r\n",
                                               "From: Crash Sender <sender@example.com>\r\n",
                                               "Subject: Crash report data\r\n"};

// Everything libcurl would read, with a room of the given size; checks that
// no call writes past the room.
std::string ReadAll(CrashReportMail& mail, size_t room, int& nCalls)
{
    std::string message;
    // The 16 extra bytes are a guard zone. The sample messages contain no '#', so message text
    // that spills into the zone changes it.
    std::vector<char> buffer(room + 16, '#');
    nCalls = 0;
    for (;;)
    {
        // libcurl describes the room as size times count; here that is 1 times room, with the mail
        // as the user pointer.
        const size_t n = CrashReportMail::ReadMailLine(buffer.data(), 1, room, &mail);
        for (size_t i = room; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], '#') << "written past the room of " << room;
        // Zero is the end of the data for libcurl. The guard zone is checked before leaving, so
        // the last call is covered too, but that call is not counted in nCalls.
        if (n == 0)
            break;
        EXPECT_LE(n, room);
        message.append(buffer.data(), n);
        ++nCalls;
    }
    return message;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line;
    return text;
}
} // namespace

TEST(CrashReportMailTest, Base64MatchesTheStandardVectors)
{
    const struct
    {
        // A std::string with an explicit length, since the bytes 00 FF FE would end at once as a C
        // string. They split into the 6-bit values 0, 15, 63 and 62, hence "AP/+"; bytes above 7F
        // also reveal a sign extension.
        std::string bytes;
        const char* pszText;
    } kCases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\x00\xFF\xFE", 3), "AP/+"},
        {std::string("\xFB\xEF\xBE", 3), "++++"},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(Encode(c.bytes), c.pszText) << c.pszText;
}

TEST(CrashReportMailTest, WithoutAttachmentsTheMessageIsTheThreeHeaderLines)
{
    CrashReportMail mail;
    AddHeaders(mail);
    // A file that cannot be opened adds nothing: the count stays 0 and the message gets no
    // attachment headers.
    mail.AddAttachment("no such file.log", "x.txt");
    EXPECT_EQ(mail.GetAttachmentCount(), 0u);
    int nCalls = 0;
    EXPECT_EQ(ReadAll(mail, 4096, nCalls), Joined(kHeaderLines));
    EXPECT_EQ(nCalls, 3);
}

TEST(CrashReportMailTest, OneAttachmentIsASinglePartWithoutBoundary)
{
    // 3 bytes make one line of 4 characters; 54 exactly one full line; 55 a
    // full line and one of 4; an empty file no content line at all.
    const struct
    {
        size_t size;
        // Every 3 bytes or part of them become 4 characters, so 200 bytes give 67 * 4 = 268 = 3 *
        // 72 + 52.
        std::vector<size_t> lineLengths;
    } kCases[] = {{3, {4}}, {54, {72}}, {55, {72, 4}}, {0, {}}, {200, {72, 72, 72, 52}}};
    for (const auto& c : kCases)
    {
        const std::string bytes = Bytes(c.size);
        const std::string path = WriteFile("single.bin", bytes);
        CrashReportMail mail;
        AddHeaders(mail);
        mail.AddAttachment(path, "");
        int nCalls = 0;
        const std::string message = ReadAll(mail, 4096, nCalls);

        std::vector<std::string> expected = kHeaderLines;
        expected.push_back("Content-Type: application/x-msdownload; name=\"single.bin\"\r\n");
        expected.push_back("Content-Transfer-Encoding: base64\r\n");
        // The empty line that ends the headers belongs to this entry, so one read call delivers
        // both.
        expected.push_back("Content-Disposition: attachment; filename=\"single.bin\"\r\n\r\n");
        const std::string text = Encode(bytes);
        size_t offset = 0;
        for (size_t length : c.lineLengths)
        {
            expected.push_back(text.substr(offset, length) + "\r\n");
            offset += length;
        }
        // Checks the table itself: line lengths that do not add up to the whole base64 text would
        // leave part of it out of the expectation.
        EXPECT_EQ(offset, text.size()) << c.size;
        expected.push_back("\r\n\r\n");
        EXPECT_EQ(mail.GetLines(), expected) << c.size << " bytes";
        EXPECT_EQ(message, Joined(expected)) << c.size << " bytes";
        EXPECT_EQ(message.find("--=="), std::string::npos);
    }
}

TEST(CrashReportMailTest, TwoAttachmentsAreMultipartInTheOrderAdded)
{
    const std::string log = "line one\r\nline two\r\n";
    const std::string dump = Bytes(100);
    CrashReportMail mail;
    AddHeaders(mail);
    mail.AddAttachment(WriteFile("Player.log", log), "Player.txt");
    mail.AddAttachment(WriteFile("minidump-1-2.dmp", dump), "minidump-1-2.dmp");
    int nCalls = 0;
    const std::string message = ReadAll(mail, 4096, nCalls);

    // The delimiter is the declared boundary, "==" included, with "--" in front; the closing one
    // has a further "--" behind it.
    const std::string delimiter = std::string("--==") + kBoundary + "==";
    std::vector<std::string> expected = kHeaderLines;
    expected.push_back(std::string("Content-Type: multipart/mixed; boundary=\"==") + kBoundary + "==\"\r\n");
    expected.push_back(delimiter + "\r\n");
    expected.push_back("Content-Type: application/x-msdownload; name=\"Player.txt\"\r\n");
    expected.push_back("Content-Transfer-Encoding: base64\r\n");
    expected.push_back("Content-Disposition: attachment; filename=\"Player.txt\"\r\n\r\n");
    expected.push_back(Encode(log) + "\r\n");
    expected.push_back("\r\n\r\n");
    expected.push_back(delimiter + "\r\n");
    expected.push_back("Content-Type: application/x-msdownload; name=\"minidump-1-2.dmp\"\r\n");
    expected.push_back("Content-Transfer-Encoding: base64\r\n");
    expected.push_back("Content-Disposition: attachment; filename=\"minidump-1-2.dmp\"\r\n\r\n");
    // 100 bytes become 136 characters, a full line of 72 and one of 64.
    expected.push_back(Encode(dump).substr(0, 72) + "\r\n");
    expected.push_back(Encode(dump).substr(72) + "\r\n");
    expected.push_back("\r\n\r\n");
    expected.push_back(delimiter + "--\r\n");
    EXPECT_EQ(mail.GetLines(), expected);
    EXPECT_EQ(message, Joined(expected));
    EXPECT_EQ(nCalls, static_cast<int>(expected.size())); // one line a call
}

TEST(CrashReportMailTest, ARoomSmallerThanALineGetsTheLineInPieces)
{
    CrashReportMail whole;
    AddHeaders(whole);
    whole.AddAttachment(WriteFile("pieces.bin", Bytes(55)), "");
    int nWholeCalls = 0;
    const std::string expected = ReadAll(whole, 4096, nWholeCalls);

    // A full base64 line is 74 bytes with its line break, so even a room of 73 needs a second call
    // for it. A room of 1 gives one call for each byte.
    for (size_t room : {1u, 5u, 73u})
    {
        CrashReportMail mail;
        AddHeaders(mail);
        mail.AddAttachment("pieces.bin", "");
        int nCalls = 0;
        EXPECT_EQ(ReadAll(mail, room, nCalls), expected) << "room " << room;
        EXPECT_GT(nCalls, nWholeCalls) << "room " << room;
    }
}

TEST(CrashReportMailTest, NoRoomReadsNothing)
{
    CrashReportMail mail;
    AddHeaders(mail);
    char buffer[64];
    // Either factor may be zero. The 0 returned here means no room and must not move the read
    // position.
    EXPECT_EQ(CrashReportMail::ReadMailLine(buffer, 0, 64, &mail), 0u);
    EXPECT_EQ(CrashReportMail::ReadMailLine(buffer, 64, 0, &mail), 0u);
    // Nothing was handed out: the first line still comes first.
    const size_t n = CrashReportMail::ReadMailLine(buffer, 1, sizeof(buffer), &mail);
    EXPECT_EQ(std::string(buffer, n), kHeaderLines[0]);
}

// Only a lower-case ".log" at the very end of the file name turns into ".txt". A folder called
// "a.log" has no effect, and a path ending in a backslash yields an empty name.
TEST(CrashReportMailTest, AttachmentNamesAreTheFileNamesWithTheLogAsText)
{
    const struct
    {
        const char* pszPath;
        const char* pszName;
    } kCases[] = {
        {"C:\\Logs\\Vellumar.log", "Vellumar.txt"},
        {"Vellumar.log", "Vellumar.txt"},
        {"C:\\Temp\\minidump-12-345.dmp", "minidump-12-345.dmp"},
        {"C:\\Logs\\Vellumar.LOG", "Vellumar.LOG"},
        {"C:\\Logs\\Vellumar.log.old", "Vellumar.log.old"},
        {"C:\\a.log\\README", "README"},
        {"C:\\Logs\\", ""},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(GetCrashAttachmentName(c.pszPath), c.pszName) << c.pszPath;
}

TEST(CrashReportMailTest, ASendThatFindsNoServerFails)
{
    // The discard port of the loopback: nobody listens there.
    CrashReportMail mail;
    // All headers are set, so that a missing one cannot be the reason for the failure.
    AddHeaders(mail);
    EXPECT_FALSE(mail.SendTo("smtp://127.0.0.1:9/"));
}
