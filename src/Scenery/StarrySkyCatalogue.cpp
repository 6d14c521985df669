// The star catalogue "STARS.BIN": 92-byte little-endian records without a
// header, read in one piece and converted in one pass at set-up.
#include <cmath>
#include <cstring>

#include "Scenery/StarrySky.h"
#include "Utils/Log.h"
#include "Utils/Storage/IStorageFile.h"
#include "Utils/Storage/MainStorage.h"

namespace
{
// Reads the star catalogue into memory and appends its usable records to m_Stars, which BuildStars
// later turns into geometry. The overload without arguments fetches the bytes and hands them to
// the other, which does the conversion and leaves the vector empty. Fields are picked out by fixed
// offsets, so no struct layout has to match the file. Problems are counted during the pass and
// logged after it.
const char kCatalogueName[] = "stars.bin";
const size_t kRecordSize = 92;

// Field offsets and text widths of a record.
enum : size_t
{
    kOffsetCatalogueNumber = 0,
    kOffsetRightAscension = 4,
    kOffsetDeclination = 8,
    kOffsetMagnitude = 12,
    kOffsetAbsoluteMagnitude = 16,
    kOffsetDistance = 20,
    kOffsetSize = 24,
    kOffsetColour = 28,
    kOffsetSpectralClass = 32,
    kWidthSpectralClass = 13,
    kOffsetConstellation = 45,
    kWidthConstellation = 20,
    kOffsetGreekLetter = 65,
    kWidthGreekLetter = 8,
    kOffsetSuperscript = 73,
    kOffsetProperName = 74,
    // The last field closes the record: 74 + 18 = 92, which is kRecordSize. A changed width shifts
    // each offset after it.
    kWidthProperName = 18,
};

uint32_t ReadUInt32(const uint8_t* p)
{
    // Assembled byte by byte, so the pointer needs no alignment: the bytes 1, 2, 0, 0 give 513.
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

float ReadFloat(const uint8_t* p)
{
    const uint32_t nBits = ReadUInt32(p);
    float f;
    memcpy(&f, &nBits, sizeof(f));
    return f;
}

// The text up to its zero byte; without one, the whole width (and the
// caller hears of it).
std::string ReadText(const uint8_t* p, size_t nWidth, bool& bUnterminated)
{
    const void* pEnd = memchr(p, 0, nWidth);
    if (!pEnd)
    {
        // The flag is set but not cleared here, so one flag can gather the result of all four
        // texts of a record.
        bUnterminated = true;
        return std::string(reinterpret_cast<const char*>(p), nWidth);
    }
    return std::string(reinterpret_cast<const char*>(p), static_cast<const uint8_t*>(pEnd) - p);
}
} // namespace

std::vector<uint8_t> StarrySky::ReadCatalogueFile()
{
    std::vector<uint8_t> bytes;
    Storage::IStorage* pStorage = Storage::GetMainStorage();
    Storage::IStorageFile* pFile = pStorage->OpenFile(kCatalogueName);
    if (!pFile)
        return bytes;
    bytes.resize(pFile->GetSize());
    // A failed read ends like a missing or empty file: no bytes, and so no stars added.
    if (!bytes.empty() && !pFile->Read(bytes.data(), (uint32_t)bytes.size()))
        bytes.clear();
    pStorage->CloseFile(pFile);
    return bytes;
}

void StarrySky::LoadCatalogue()
{
    std::vector<uint8_t> bytes = ReadCatalogueFile();
    LoadCatalogue(bytes);
}

void StarrySky::LoadCatalogue(std::vector<uint8_t>& bytes)
{
    // Whole records only: 200 bytes give 2 records and 16 trailing bytes.
    const size_t nRecords = bytes.size() / kRecordSize;
    const size_t nTrailing = bytes.size() % kRecordSize;
    m_Stars.reserve(m_Stars.size() + nRecords);
    size_t nUnusable = 0;
    size_t nUnterminated = 0;
    for (size_t i = 0; i < nRecords; ++i)
    {
        const uint8_t* p = bytes.data() + i * kRecordSize;
        StarLabelRecord star;
        star.nCatalogueNumber = ReadUInt32(p + kOffsetCatalogueNumber);
        star.fRightAscension = ReadFloat(p + kOffsetRightAscension);
        star.fDeclination = ReadFloat(p + kOffsetDeclination);
        star.fMagnitude = ReadFloat(p + kOffsetMagnitude);
        // Tested before anything is stored, because a magnitude of minus infinity would pass the
        // limit in BuildStars and spoil the brightness range that sizes all the stars.
        if (!std::isfinite(star.fRightAscension) || !std::isfinite(star.fDeclination) ||
            !std::isfinite(star.fMagnitude))
        {
            ++nUnusable;
            continue;
        }
        star.fAbsoluteMagnitude = ReadFloat(p + kOffsetAbsoluteMagnitude);
        star.fDistance = ReadFloat(p + kOffsetDistance);
        star.fSize = ReadFloat(p + kOffsetSize);
        star.nColour = ReadUInt32(p + kOffsetColour);
        bool bUnterminated = false;
        star.strSpectralClass = ReadText(p + kOffsetSpectralClass, kWidthSpectralClass, bUnterminated);
        star.strConstellation = ReadText(p + kOffsetConstellation, kWidthConstellation, bUnterminated);
        star.strGreekLetter = ReadText(p + kOffsetGreekLetter, kWidthGreekLetter, bUnterminated);
        star.nSuperscript = p[kOffsetSuperscript];
        star.strProperName = ReadText(p + kOffsetProperName, kWidthProperName, bUnterminated);
        if (bUnterminated)
            ++nUnterminated;
        m_Stars.push_back(std::move(star));
    }
    if (nTrailing)
        LogPrintf(&g_Log, "Star catalogue: %u bytes after the last whole record are ignored\n", (unsigned)nTrailing);
    if (nUnusable)
        LogPrintf(&g_Log, "Star catalogue: %u records without a usable position or magnitude are ignored\n",
                  (unsigned)nUnusable);
    if (nUnterminated)
        LogPrintf(&g_Log, "Star catalogue: %u records have a text without its end; it is cut at its width\n",
                  (unsigned)nUnterminated);
    // Swapping with a temporary frees the memory at once; clear() would keep the capacity.
    std::vector<uint8_t>().swap(bytes);
}
