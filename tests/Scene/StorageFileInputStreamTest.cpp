// The chunked stream between a storage file and the protobuf parser, over
// in-memory files: chunk sizes, backing up, skipping and reads that fail.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "MemoryStorage.h"
#include "Scene/StorageFileInputStream.h"

namespace
{
const uint32_t kChunk = StorageFileInputStream::kChunkSize;

// Bytes that differ from chunk to chunk, so a repeated chunk is noticed.
std::string Pattern(uint32_t nSize)
{
    std::string strData(nSize, '\0');
    // i * 7 alone repeats every 256 bytes, so chunks with a length divisible by 256 would all look
    // the same. The second term shifts each chunk by a further 13: such a second chunk starts with
    // 13 where the first starts with 0.
    for (uint32_t i = 0; i < nSize; ++i)
        strData[i] = static_cast<char>((i * 7 + i / kChunk * 13) & 0xFF);
    return strData;
}

// Every chunk the stream hands out, in order, until it ends.
std::vector<std::string> Drain(StorageFileInputStream& stream)
{
    std::vector<std::string> chunks;
    const void* pData = nullptr;
    int nSize = 0;
    // Each chunk is copied at once, because the stream's pointer is only good until the next call
    // on it. Next returns false both at the end and after a failed read, so callers that care must
    // also ask HasReadError.
    while (stream.Next(&pData, &nSize))
        chunks.emplace_back(static_cast<const char*>(pData), nSize);
    return chunks;
}
} // namespace

TEST(StorageFileInputStream, HandsOutTheFileInChunksOfAtMostTenMebibytes)
{
    struct Case
    {
        uint32_t nFileSize;
        std::vector<uint32_t> chunkSizes;
    };
    // The sizes sit on the chunk boundaries. An empty file gives no chunk at all, a file of
    // exactly one or two chunks is not followed by an empty one, and one byte more gives a last
    // chunk of size 1.
    const Case cases[] = {
        {0, {}},
        {1, {1}},
        {kChunk, {kChunk}},
        {kChunk + 1, {kChunk, 1}},
        {2 * kChunk, {kChunk, kChunk}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nFileSize);
        std::string strData = Pattern(c.nFileSize);
        // The second argument is how many bytes can be read before the file fails; the full length
        // means no failure.
        MemoryStorageFile file(strData, c.nFileSize);
        StorageFileInputStream stream(&file);
        std::vector<std::string> chunks = Drain(stream);

        std::vector<uint32_t> sizes;
        std::string strJoined;
        for (const std::string& chunk : chunks)
        {
            sizes.push_back(static_cast<uint32_t>(chunk.size()));
            strJoined += chunk;
        }
        EXPECT_EQ(sizes, c.chunkSizes);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings on a mismatch,
        // and these can be two whole chunks long.
        EXPECT_TRUE(strJoined == strData);
        EXPECT_EQ(stream.ByteCount(), c.nFileSize);
        EXPECT_FALSE(stream.HasReadError());
    }
}

TEST(StorageFileInputStream, BackedUpBytesComeFirstInTheNextChunk)
{
    std::string strData = Pattern(100);
    MemoryStorageFile file(strData, 100);
    StorageFileInputStream stream(&file);
    const void* pData = nullptr;
    int nSize = 0;
    ASSERT_TRUE(stream.Next(&pData, &nSize));
    ASSERT_EQ(nSize, 100);

    // Of the 100 bytes handed out, 30 go back, so the count drops to 70 and the next chunk must be
    // bytes 70 to 99.
    stream.BackUp(30);
    EXPECT_EQ(stream.ByteCount(), 70);
    ASSERT_TRUE(stream.Next(&pData, &nSize));
    EXPECT_EQ(std::string(static_cast<const char*>(pData), nSize), strData.substr(70));
    EXPECT_EQ(stream.ByteCount(), 100);
    // The returned bytes are handed out once more only; after them the file is at its end.
    EXPECT_FALSE(stream.Next(&pData, &nSize));
}

TEST(StorageFileInputStream, SkipFollowsTheZeroCopyContract)
{
    struct Case
    {
        const char* pszWhat;
        int nSkip;
        bool bResult;
        int64_t nByteCountAfter;
        std::string strNextChunk;
    };
    std::string strData = Pattern(50);
    // Skipping exactly to the end succeeds, although nothing is left to read. Asking for 51 of 50
    // bytes fails but still moves to the end, so the count is 50 and not 0 or 51.
    const Case cases[] = {
        {"a few bytes", 20, true, 20, strData.substr(20)},
        {"nothing", 0, true, 0, strData},
        {"exactly what is left", 50, true, 50, ""},
        {"past the end", 51, false, 50, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        MemoryStorageFile file(strData, 50);
        StorageFileInputStream stream(&file);
        EXPECT_EQ(stream.Skip(c.nSkip), c.bResult);
        EXPECT_EQ(stream.ByteCount(), c.nByteCountAfter);
        std::vector<std::string> rest = Drain(stream);
        // An empty expected string stands for no further chunk.
        EXPECT_EQ(rest.empty() ? "" : rest[0], c.strNextChunk);
    }
}

TEST(StorageFileInputStream, AFailedReadEndsTheStreamWithoutHandingOutStaleBytes)
{
    // The first chunk arrives; the file fails 100 bytes into the second.
    std::string strData = Pattern(kChunk + 1000);
    // The file claims kChunk + 1000 bytes but yields only kChunk + 100, so the second chunk's read
    // comes up short.
    MemoryStorageFile file(strData, kChunk + 100);
    StorageFileInputStream stream(&file);

    std::vector<std::string> chunks = Drain(stream);
    // The 100 bytes that did arrive before the failure are not handed out as a short chunk, and
    // the byte count below leaves them out too.
    ASSERT_EQ(chunks.size(), 1u);
    EXPECT_TRUE(chunks[0] == strData.substr(0, kChunk));
    EXPECT_TRUE(stream.HasReadError());
    EXPECT_EQ(stream.ByteCount(), kChunk);

    // Ended for good: no retry of the failed read.
    const void* pData = nullptr;
    int nSize = 0;
    // The file's own read counter shows whether the next call touches the file again; a false
    // result alone would not tell a remembered failure from a second failed read.
    int nReads = file.m_nReads;
    EXPECT_FALSE(stream.Next(&pData, &nSize));
    EXPECT_EQ(file.m_nReads, nReads);
}

TEST(StorageFileInputStream, TheNextStreamReadsIntoTheLastOnesBufferAndOnlyItsOwnBytes)
{
    const std::string strLarge = Pattern(300);
    const std::string strSmall(100, 'x');
    const void* pData = nullptr;
    int nSize = 0;
    const void* pLastBuffer = nullptr;
    {
        MemoryStorageFile file(strLarge, 300);
        StorageFileInputStream stream(&file);
        ASSERT_TRUE(stream.Next(&pData, &nSize));
        // Kept only to compare addresses: the stream that filled this buffer is gone after the
        // block, so the bytes must not be read through it.
        pLastBuffer = pData;
    }
    MemoryStorageFile small(strSmall, 100);
    StorageFileInputStream stream(&small);
    ASSERT_TRUE(stream.Next(&pData, &nSize));
    EXPECT_EQ(pData, pLastBuffer);
    // The earlier file was 300 bytes and this one is 100, so a length or content left over from
    // the larger file would break this comparison.
    EXPECT_EQ(std::string(static_cast<const char*>(pData), nSize), strSmall);
    EXPECT_FALSE(stream.Next(&pData, &nSize));

    // A stream made while another lives reads into a buffer of its own.
    MemoryStorageFile other(strLarge, 300);
    // The stream over the small file is still in scope here and holds the reused buffer, which is
    // why this one must get a different address.
    StorageFileInputStream otherStream(&other);
    const void* pOtherData = nullptr;
    ASSERT_TRUE(otherStream.Next(&pOtherData, &nSize));
    EXPECT_NE(pOtherData, pLastBuffer);
    EXPECT_EQ(std::string(static_cast<const char*>(pOtherData), nSize), strLarge);
    // Checks that the second stream's read left the first stream's bytes alone. The length is
    // written out because nSize now holds the other stream's 300.
    EXPECT_EQ(std::string(static_cast<const char*>(pData), 100), strSmall);
}
