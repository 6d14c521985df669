/*
 * Checks how screenshots are named, which errors they report and where their pixels come from. The
 * naming tests work on real files in a folder of their own, because a number counts as taken when
 * its file exists. The others run on a fake device that refuses single calls, and compare the
 * exception text, the log and the recorded calls.
 */
#include <cstdio>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/Screenshot.h"

namespace
{

// A fresh folder under the working directory, with a trailing backslash.
class ScreenshotNameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char szFolder[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, szFolder);
        // The test's name is part of the path, so tests do not see each other's files.
        m_Folder = std::string(szFolder) + "\\shots-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
        // The result is not checked, as the call also fails when the folder is left from an
        // earlier run.
        CreateDirectoryA(m_Folder.c_str(), nullptr);
        // Start empty: an earlier run leaves its files behind.
        WIN32_FIND_DATAA found;
        HANDLE hFind = FindFirstFileA((m_Folder + "*.jpg").c_str(), &found);
        if (hFind != INVALID_HANDLE_VALUE)
        {
            // FindFirstFileA has already filled in the first match, so the loop deletes before it
            // asks for the next. An empty folder gives INVALID_HANDLE_VALUE and skips all this.
            do
                DeleteFileA((m_Folder + found.cFileName).c_str());
            while (FindNextFileA(hFind, &found));
            FindClose(hFind);
        }
    }
    // Makes an empty file, since only its existence matters to the naming.
    void Touch(const std::string& name) const
    {
        FILE* pFile = std::fopen((m_Folder + name).c_str(), "wb");
        ASSERT_NE(nullptr, pFile);
        std::fclose(pFile);
    }
    std::string m_Folder;
};

TEST_F(ScreenshotNameTest, FirstFreeNumberIsTaken)
{
    EXPECT_EQ(m_Folder + "Base Screenshot 01.jpg", PickScreenshotFileName(m_Folder, "Base"));
    Touch("Base Screenshot 01.jpg");
    Touch("Base Screenshot 02.jpg");
    EXPECT_EQ(m_Folder + "Base Screenshot 03.jpg", PickScreenshotFileName(m_Folder, "Base"));
    // A file with another base name takes no number from this one. With 01 deleted and 02 still
    // there, the answer is 01: the lowest gap counts, not the number after the highest.
    Touch("Other Screenshot 05.jpg");
    DeleteFileA((m_Folder + "Base Screenshot 01.jpg").c_str());
    EXPECT_EQ(m_Folder + "Base Screenshot 01.jpg", PickScreenshotFileName(m_Folder, "Base"));
}

TEST_F(ScreenshotNameTest, PercentSignsStayLiteral)
{
    // A base name used as a format string would lose its %d here.
    EXPECT_EQ(m_Folder + "100%d Screenshot 01.jpg", PickScreenshotFileName(m_Folder, "100%d"));
}

TEST_F(ScreenshotNameTest, NumbersGoPastTwoDigitsAndStopAt999)
{
    char szName[64];
    for (int i = 1; i <= 999; ++i)
    {
        // %02i pads to at least two digits but cuts nothing off: 1 gives 01 and 100 gives 100.
        std::snprintf(szName, sizeof(szName), "Full Screenshot %02i.jpg", i);
        Touch(szName);
        if (i == 99)
        {
            EXPECT_EQ(m_Folder + "Full Screenshot 100.jpg", PickScreenshotFileName(m_Folder, "Full"));
        }
    }
    // With all 999 numbers taken, the last name is returned although its file exists, so a caller
    // cannot rely on the name being free.
    EXPECT_EQ(m_Folder + "Full Screenshot 999.jpg", PickScreenshotFileName(m_Folder, "Full"));
}

TEST(ScreenshotFailures, MissingDeviceIsAnInvalidArgument)
{
    try
    {
        Screenshot(0, false, nullptr, "Base", nullptr);
        // Reached only if nothing was thrown.
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& error)
    {
        EXPECT_STREQ("Function \"Screenshot\": LPDIRECT3DDEVICE9 lpDevice is NULL.", error.what());
    }
}

class ScreenshotFakeDeviceTest : public FakeDeviceTest
{
protected:
    // Turns the outcome into text: the message of a runtime_error, or an empty string on success.
    // An invalid_argument is a logic_error and passes through uncaught.
    std::string RunScreenshot(UINT adapter, bool bMultiHead, const char* pszFile)
    {
        try
        {
            Screenshot(adapter, bMultiHead, m_pDevice, nullptr, pszFile);
        }
        catch (const std::runtime_error& error)
        {
            return error.what();
        }
        return "";
    }
};

TEST_F(ScreenshotFakeDeviceTest, FailuresReportTheirStep)
{
    // The refusal covers one call, so the second run gets its surface and fails only when the file
    // cannot be created.
    m_pDevice->Refuse("CreateOffscreenPlainSurface", D3DERR_OUTOFVIDEOMEMORY, 1);
    EXPECT_EQ("Function \"Screenshot\": IDirect3DDevice8::CreateOffscreenPlainSurface failed.",
              RunScreenshot(0, false, "shot.jpg"));
    const std::string missingFolder = "no-such-folder\\shot.jpg";
    EXPECT_EQ("Function \"Screenshot\": The file \"" + missingFolder + "\" could not be created.",
              RunScreenshot(0, false, missingFolder.c_str()));
    EXPECT_EQ(0, m_pDevice->LiveResources()); // the surface went with the failure
}

TEST_F(ScreenshotFakeDeviceTest, OnlyABlackReadFallsBackToTheScreenAndSaysSo)
{
    // A failed read is not stood in for: no capture, no picture.
    m_pDevice->Refuse("GetFrontBufferData", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ("Function \"Screenshot\": IDirect3DDevice8::GetFrontBuffer failed.", RunScreenshot(0, false, "failed.jpg"));
    EXPECT_EQ(std::string::npos, LogSinceStart().find("Screenshot:"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("failed.jpg"));

    // The fake's read succeeds and leaves the picture black, as Wine's does.
    EXPECT_EQ("", RunScreenshot(0, false, "black.jpg"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("Screenshot: the front buffer read back black"));
    DeleteFileA("black.jpg");
}

TEST_F(ScreenshotFakeDeviceTest, SwapChainIsTheAdapterOnlyOnMultiHeadDevices)
{
    RunScreenshot(1, false, "single.jpg");
    RunScreenshot(1, true, "multi.jpg");
    const std::vector<FakeCall> reads = CallsTo("GetFrontBufferData");
    ASSERT_EQ(2u, reads.size());
    // Argument 0 is the swap chain. Adapter 1 must read chain 0 on an ordinary device, and chain 1
    // only when the device is multi-head.
    EXPECT_EQ(0u, reads[0].args[0]);
    EXPECT_EQ(1u, reads[1].args[0]);
}

} // namespace
