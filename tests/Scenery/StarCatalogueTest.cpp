// The star catalogue: records from bytes made here (whole records, trailing
// bytes, unusable numbers, texts without their end) and the catalogue the
// build made from the real star files, embedded in this program.
#include <cmath>
#include <cstring>
#include <limits>

#include <gtest/gtest.h>

#include "../Utils/CapturedLog.h"
#include "Scenery/StarrySky.h"

namespace
{
// One record as the catalogue lays it out.
std::vector<uint8_t> Record(uint32_t nHd, float fRa, float fDec, float fMag, const char* pszName = "",
                            uint8_t r = 255, uint8_t g = 255, uint8_t b = 255)
{
    // The zero fill ends each text shorter than its field and leaves the bytes not set below, such
    // as 16 to 19 and 24 to 27, at zero.
    std::vector<uint8_t> record(92, 0);
    memcpy(&record[0], &nHd, 4);
    memcpy(&record[4], &fRa, 4);
    memcpy(&record[8], &fDec, 4);
    memcpy(&record[12], &fMag, 4);
    const float fDistance = 10000000.0f;
    memcpy(&record[20], &fDistance, 4);
    record[28] = r;
    record[29] = g;
    record[30] = b;
    memcpy(&record[32], "K3V", 3);
    memcpy(&record[45], "Ursa Major", 10);
    memcpy(&record[65], "Omicron", 7);
    record[73] = 2;
    // The name field runs from byte 74 to the record's end at 92, so the copy stops at 18
    // characters. A name of all 18 would leave no room for its closing zero.
    memcpy(&record[74], pszName, std::min<size_t>(strlen(pszName), 18));
    return record;
}

// Lays the records end to end, then adds nExtra filler bytes. Fewer than 92 of them cannot make up
// another record.
std::vector<uint8_t> Join(const std::vector<std::vector<uint8_t>>& records, size_t nExtra = 0)
{
    std::vector<uint8_t> bytes;
    for (const auto& record : records)
        bytes.insert(bytes.end(), record.begin(), record.end());
    bytes.resize(bytes.size() + nExtra, 0x55);
    return bytes;
}
} // namespace

TEST(StarCatalogue, WholeRecordsBecomeStarsInFileOrder)
{
    struct Case
    {
        size_t nRecords;
        size_t nExtra;
        const char* pszLog;
    };
    // 91 is the longest tail that is still no record: it gives no star, only the log line. An
    // empty catalogue gives neither.
    const Case cases[] = {
        {3, 0, ""},
        {3, 50, "Star catalogue: 50 bytes after the last whole record are ignored\n"},
        {0, 91, "Star catalogue: 91 bytes after the last whole record are ignored\n"},
        {0, 0, ""},
    };
    for (const Case& c : cases)
    {
        std::vector<std::vector<uint8_t>> records;
        // The numbers 100, 101, 102 mark each record's place, so the last loop can tell that the
        // order was kept.
        for (size_t i = 0; i < c.nRecords; ++i)
            records.push_back(Record((uint32_t)(100 + i), 10.0f * i, -5.0f, 3.5f));
        std::vector<uint8_t> bytes = Join(records, c.nExtra);
        StarrySky sky;
        CCapturedLog log;
        sky.LoadCatalogue(bytes);
        EXPECT_EQ(c.pszLog, log.Text());
        // This must stop the test on a wrong count, because the loop below indexes the stars up to
        // nRecords.
        ASSERT_EQ(c.nRecords, sky.GetStars().size());
        EXPECT_TRUE(bytes.empty()) << "the bytes are freed";
        for (size_t i = 0; i < c.nRecords; ++i)
            EXPECT_EQ(100 + i, sky.GetStars()[i].nCatalogueNumber);
    }
}

TEST(StarCatalogue, FieldsReadBackAsStored)
{
    std::vector<uint8_t> bytes = Join({Record(48915, 101.28f, -16.71f, -1.44f, "Van Maanen's Star", 10, 20, 30)});
    StarrySky sky;
    sky.LoadCatalogue(bytes);
    ASSERT_EQ(1u, sky.GetStars().size());
    const StarLabelRecord& star = sky.GetStars()[0];
    EXPECT_EQ(48915u, star.nCatalogueNumber);
    EXPECT_EQ(101.28f, star.fRightAscension);
    EXPECT_EQ(-16.71f, star.fDeclination);
    EXPECT_EQ(-1.44f, star.fMagnitude);
    EXPECT_EQ(10000000.0f, star.fDistance);
    EXPECT_EQ("K3V", star.strSpectralClass);
    EXPECT_EQ("Ursa Major", star.strConstellation);
    EXPECT_EQ("Omicron", star.strGreekLetter);
    EXPECT_EQ(2, star.nSuperscript);
    // Seventeen characters, then the zero byte.
    EXPECT_EQ("Van Maanen's Star", star.strProperName);
    // Red is the lowest byte: 10 is 0x0A, 20 is 0x14, 30 is 0x1E, and the top byte is zero.
    EXPECT_EQ(0x001E140Au, star.nColour);
    EXPECT_EQ(10, star.Red());
    EXPECT_EQ(20, star.Green());
    EXPECT_EQ(30, star.Blue());
}

TEST(StarCatalogue, UnusableRecordsAreLeftOutWithOneLine)
{
    const float fNaN = std::numeric_limits<float>::quiet_NaN();
    const float fInfinity = std::numeric_limits<float>::infinity();
    std::vector<uint8_t> unterminated = Record(7, 1, 2, 3);
    // These 18 bytes reach the record's last one, so reading on for a zero would run into the next
    // record.
    memset(&unterminated[74], 'x', 18); // the proper name fills its width
    // The constellation fills bytes 45 to 64, right up against the Greek letter at 65, which must
    // not be drawn into it.
    memset(&unterminated[45], 'y', 20); // and so does the constellation
    std::vector<uint8_t> bytes = Join({Record(1, fNaN, 0, 1), Record(2, 0, fInfinity, 1), Record(3, 0, 0, -fInfinity),
                                       Record(4, 5, 6, 7), unterminated, Record(5, 0, 0, fNaN)});
    StarrySky sky;
    CCapturedLog log;
    sky.LoadCatalogue(bytes);
    // Records 1, 2, 3 and 5 each hold a NaN or an infinity, which makes four. Record 7 has two
    // texts without an end but is counted once, and it is kept.
    EXPECT_EQ("Star catalogue: 4 records without a usable position or magnitude are ignored\n"
              "Star catalogue: 1 records have a text without its end; it is cut at its width\n",
              log.Text());
    ASSERT_EQ(2u, sky.GetStars().size());
    EXPECT_EQ(4u, sky.GetStars()[0].nCatalogueNumber);
    EXPECT_EQ(std::string(18, 'x'), sky.GetStars()[1].strProperName);
    EXPECT_EQ(std::string(20, 'y'), sky.GetStars()[1].strConstellation);
}

TEST(StarCatalogue, TheBuiltCatalogue)
{
    StarrySky sky;
    CCapturedLog log;
    std::vector<uint8_t> bytes = sky.ReadCatalogueFile();
    ASSERT_FALSE(bytes.empty()) << "STARS.BIN is embedded in this program";
    EXPECT_EQ(0u, bytes.size() % 92);
    // The count is taken before LoadCatalogue, which empties the vector.
    const size_t nRecords = bytes.size() / 92;
    sky.LoadCatalogue(bytes);
    EXPECT_EQ("", log.Text());
    ASSERT_EQ(nRecords, sky.GetStars().size());
    EXPECT_GT(nRecords, 40000u);

    // The search starts from the first star. The pointers refer into the sky's own list, which
    // must not change while they are in use.
    const StarLabelRecord* pBrightest = &sky.GetStars()[0];
    const StarLabelRecord* pBetelgeuse = nullptr;
    const StarLabelRecord* pRigel = nullptr;
    size_t nNamed = 0, nLettered = 0;
    for (const StarLabelRecord& star : sky.GetStars())
    {
        // A smaller magnitude means a brighter star, so the minimum is sought.
        if (star.fMagnitude < pBrightest->fMagnitude)
            pBrightest = &star;
        if (star.nCatalogueNumber == 39801)
            pBetelgeuse = &star;
        if (star.nCatalogueNumber == 34085)
            pRigel = &star;
        nNamed += !star.strProperName.empty();
        // A Greek letter counts only together with its constellation, as Alpha alone names no
        // star.
        nLettered += !star.strGreekLetter.empty() && !star.strConstellation.empty();
        // A NaN fails these comparisons too. The range is half open: 360 would be 0 again.
        ASSERT_TRUE(star.fRightAscension >= 0.0f && star.fRightAscension < 360.0f);
        ASSERT_TRUE(star.fDeclination >= -90.0f && star.fDeclination <= 90.0f);
    }
    // Sirius, HD 48915, the brightest.
    EXPECT_EQ(48915u, pBrightest->nCatalogueNumber);
    EXPECT_EQ(-1.44f, pBrightest->fMagnitude);
    EXPECT_EQ("Sirius", pBrightest->strProperName);
    EXPECT_EQ("Canis Major", pBrightest->strConstellation);
    EXPECT_EQ("Alpha", pBrightest->strGreekLetter);
    EXPECT_NEAR(2.64f, pBrightest->fDistance, 0.02f);
    EXPECT_GT(nNamed, 80u);
    EXPECT_GT(nLettered, 1000u);
    // Betelgeuse reddish, Rigel blue-white.
    ASSERT_TRUE(pBetelgeuse && pRigel);
    EXPECT_EQ("Betelgeuse", pBetelgeuse->strProperName);
    // Betelgeuse must be red by a margin of more than 60, while for Rigel any excess of blue will
    // do.
    EXPECT_GT(pBetelgeuse->Red(), pBetelgeuse->Blue() + 60);
    EXPECT_GT(pRigel->Blue(), pRigel->Red());
}
