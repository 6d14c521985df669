// The early hand-over of a frame's draws on a device that has no event
// queries: it asks once, says so once, and the frames go on.
#include "Graphics/DrawFlush.h"

#include "FakeDeviceTest.h"

namespace
{
size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t nCount = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++nCount;
    return nCount;
}
} // namespace

class DrawFlushTest : public FakeDeviceTest
{
};

TEST_F(DrawFlushTest, ADeviceWithoutEventQueriesIsAskedOnceAndTheFramesGoOn)
{
    // Refused outright, or "made" without a query handed back.
    for (const bool bRefused : {true, false})
    {
        SCOPED_TRACE(bRefused ? "refused" : "no query handed back");
        m_pDevice->ClearCalls();
        if (bRefused)
            m_pDevice->Refuse("CreateQuery", D3DERR_NOTAVAILABLE, 1);
        const size_t nLogMark = LogSinceStart().size();
        CDrawFlush flush;
        for (int iFrame = 0; iFrame < 3; ++iFrame)
            flush.Flush(m_pDevice);
        EXPECT_EQ(1u, m_pDevice->CountCalls("CreateQuery"));
        EXPECT_EQ(1u, Occurrences(LogSinceStart().substr(nLogMark), "no event queries"));
        // No device (between a loss and the next): nothing asked.
        flush.Flush(nullptr);
        EXPECT_EQ(1u, m_pDevice->CountCalls("CreateQuery"));
    }
}
