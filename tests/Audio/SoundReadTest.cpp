// The WAVE and Ogg readers on files made by the tests (WAVE in code, Ogg by
// oggenc at build time) and on resources: formats, sizes, the data, the
// broken files with their log lines, and what a closed reader does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Audio/OggSoundRead.h"
#include "Audio/WaveSoundRead.h"
#include "TestSounds.h"

using namespace AudioTest;

namespace
{
// Runs the WAVE and Ogg readers over good, damaged and missing sounds, without needing a sound
// device. A test writes or picks a sound, opens it by path, resource name or resource number, then
// compares the format, the sizes and the bytes read with what went in. Tables of cases drive the
// larger tests, and a log mark taken before a call limits the search to what that call wrote. Read
// and Reset need a successful Open first: after a refused Open or a Close they are expected to
// fail.
const WORD kExtensibleFormat = 0xFFFE; // kExtensibleFormat
}

namespace
{
// Collects pieces until a read brings nothing or fails. A failure therefore shows up as missing
// bytes and not as an error, so callers have to compare the content or its length.
std::vector<uint8_t> ReadAll(CSoundRead& reader, DWORD dwPiece = 4096)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> piece(dwPiece);
    for (;;)
    {
        DWORD dwRead = 0;
        if (FAILED(reader.Read(dwPiece, piece.data(), &dwRead)) || dwRead == 0)
            break;
        // Just the first dwRead bytes are new; the last piece is usually shorter than the buffer
        // and has old bytes behind it.
        out.insert(out.end(), piece.begin(), piece.begin() + dwRead);
    }
    return out;
}

TEST(WaveSoundRead, GoodFilesGiveTheirFormatAndData)
{
    // 2205 mono samples make 4410 bytes, and the 4410 stereo frames below make 17640.
    const std::vector<uint8_t> mono = ToneSamples(22050, 1, 440.0, 2205);
    const std::vector<uint8_t> stereo = ToneSamples(44100, 2, 1000.0, 4410);
    // Non-PCM with extra bytes: the extensible format's 22 bytes.
    std::vector<uint8_t> extra(22);
    // The bytes run from 0xA0 to 0xB5, all different, so a lost or shifted one shows in the
    // comparison.
    for (size_t i = 0; i < extra.size(); ++i)
        extra[i] = static_cast<uint8_t>(0xA0 + i);
    const struct
    {
        const char* pszFile;
        std::vector<uint8_t> bytes;
        WORD wTag, wChannels;
        DWORD dwRate;
        // Points at one of the vectors above, which therefore have to outlive the table.
        const std::vector<uint8_t>* pData;
        WORD cbExtra;
    } cases[] = {
        {"pcm_mono.wav", PcmWave(22050, 1, mono), WAVE_FORMAT_PCM, 1, 22050, &mono, 0},
        {"pcm_stereo.wav", PcmWave(44100, 2, stereo), WAVE_FORMAT_PCM, 2, 44100, &stereo, 0},
        // An odd chunk before the format and one between format and data are skipped.
        {"pcm_with_list.wav",
         RiffBuilder()
             .Chunk("LIST", std::vector<uint8_t>(7, 1))
             .Chunk("fmt ", FormatChunk(WAVE_FORMAT_PCM, 1, 22050, 16))
             .Chunk("fact", std::vector<uint8_t>(4, 2))
             .Chunk("data", mono)
             .Bytes(),
         WAVE_FORMAT_PCM, 1, 22050, &mono, 0},
        {"extensible.wav",
         RiffBuilder().Chunk("fmt ", FormatChunk(kExtensibleFormat, 2, 44100, 16, &extra)).Chunk("data", stereo).Bytes(),
         kExtensibleFormat, 2, 44100, &stereo, 22},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        WriteFileBytes(c.pszFile, c.bytes);
        CWaveSoundRead reader;
        ASSERT_EQ(reader.Open(0, c.pszFile), S_OK);
        const WAVEFORMATEX format = reader.GetFormat();
        EXPECT_EQ(format.wFormatTag, c.wTag);
        EXPECT_EQ(format.nChannels, c.wChannels);
        EXPECT_EQ(format.nSamplesPerSec, c.dwRate);
        EXPECT_EQ(format.cbSize, c.cbExtra);
        // The WAVE reader reports nothing here even with all its data unread; what is left shows
        // in GetSize instead. The Ogg reader does count here.
        EXPECT_EQ(reader.GetRemaining(), 0u);
        ASSERT_EQ(reader.GetSize(), c.pData->size());
        if (c.cbExtra != 0)
        {
            // The extra bytes are kept behind the stored format.
            const BYTE* pExtra = reinterpret_cast<const BYTE*>(reader.GetStoredFormat() + 1);
            // Adding 1 to the stored format's pointer steps over one whole WAVEFORMATEX, 18 bytes,
            // to the first extra byte. GetFormat returns that structure by value and has no room
            // for them.
            EXPECT_EQ(std::vector<uint8_t>(pExtra, pExtra + c.cbExtra), extra);
        }

        // The size shrinks as data is read and is whole again after a reset.
        std::vector<uint8_t> first(1000);
        DWORD dwRead = 0;
        ASSERT_EQ(reader.Read(1000, first.data(), &dwRead), S_OK);
        EXPECT_EQ(dwRead, 1000u);
        // For the mono files this is 4410 - 1000 = 3410.
        EXPECT_EQ(reader.GetSize(), c.pData->size() - 1000);
        ASSERT_EQ(reader.Reset(), S_OK);
        EXPECT_EQ(reader.GetSize(), c.pData->size());
        // A piece of 3000 does not divide the data evenly: 4410 bytes come as 3000 and then 1410,
        // so a short last read is covered too.
        EXPECT_EQ(ReadAll(reader, 3000), *c.pData);
    }
}

TEST(WaveSoundRead, BrokenFilesAreRefusedWithTheirLogLine)
{
    const std::vector<uint8_t> samples = ToneSamples(22050, 1, 440.0, 100);
    const std::vector<uint8_t> pcmFormat = FormatChunk(WAVE_FORMAT_PCM, 1, 22050, 16);
    const struct
    {
        const char* pszFile;
        std::vector<uint8_t> bytes; // empty: no file at all
        // Looked for as a part of the log, so a row whose line ends in an error code stops before
        // the code and leaves its value open.
        const char* pszLogLine;
    } cases[] = {
        {"missing.wav", {}, "  WaveOpenFile error: mmioOpen returned NULL\n"},
        {"avi.wav", RiffBuilder("RIFF", "AVI ").Chunk("fmt ", pcmFormat).Bytes(), "  ReadMMIO error: not RIFF/WAVE format\n"},
        {"rifx.wav", RiffBuilder("RIFX", "WAVE").Chunk("fmt ", pcmFormat).Bytes(), "  ReadMMIO error: not RIFF/WAVE format\n"},
        {"no_format.wav", RiffBuilder().Chunk("data", samples).Bytes(),
         "  ReadMMIO error: mmioDescend (MMIO_FINDCHUNK) returned "},
        {"short_format.wav", RiffBuilder().Chunk("fmt ", std::vector<uint8_t>(pcmFormat.begin(), pcmFormat.begin() + 14)).Bytes(),
         "  ReadMMIO error: ckIn.cksize < size of PCMWAVEFORMAT\n"},
        {"cut_format.wav", RiffBuilder().ShortChunk("fmt ", 16, std::vector<uint8_t>(pcmFormat.begin(), pcmFormat.begin() + 10)).Bytes(),
         "  ReadMMIO error: mmioRead returned != size of PCMWAVEFORMAT\n"},
        {"no_extra_size.wav", RiffBuilder().ShortChunk("fmt ", 18, FormatChunk(3, 1, 22050, 32)).Bytes(),
         "  ReadMMIO error: mmioRead returned != size of WORD\n"},
        {"cut_extra.wav", [] {
             // The chunk claims 58 bytes, which is 16 of format, 2 of size field and 40 extra, but
             // holds just the first 18. Reading the extra bytes is then the step that fails.
             std::vector<uint8_t> chunk = FormatChunk(0x11, 1, 22050, 4);
             chunk.push_back(40); // says 40 extra bytes, none follow
             chunk.push_back(0);
             return RiffBuilder().ShortChunk("fmt ", 58, chunk).Bytes();
         }(),
         "  ReadMMIO error: mmioRead returned != size of cbExtraBytes\n"},
        {"no_data.wav", RiffBuilder().Chunk("fmt ", pcmFormat).Bytes(), "  WaveStartDataRead error: mmioDescend returned "},
        {"empty.wav", std::vector<uint8_t>{'R'}, "  ReadMMIO error: mmioDescend returned "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        PlaceCaseFile(c.pszFile, c.bytes);
        // Taken after the file is placed and before the open, so a line from an earlier row cannot
        // satisfy the search.
        LogMark mark;
        CWaveSoundRead reader;
        EXPECT_EQ(reader.Open(0, c.pszFile), E_FAIL);
        EXPECT_NE(mark.Since().find(c.pszLogLine), std::string::npos) << mark.Since();
        // Nothing half-built is left for a later call to use.
        DWORD dwRead = 1;
        BYTE byte = 0;
        EXPECT_EQ(reader.Read(1, &byte, &dwRead), E_FAIL);
        // It went in as 1, so the zero proves that a failing Read writes the count itself.
        EXPECT_EQ(dwRead, 0u);
    }
}

TEST(WaveSoundRead, DataThatEndsEarlyFailsTheRead)
{
    const std::vector<uint8_t> samples = ToneSamples(22050, 1, 440.0, 100);
    // The data chunk claims 5000 bytes while 100 samples fill only 200.
    WriteFileBytes("cut_data.wav", RiffBuilder()
                                       .Chunk("fmt ", FormatChunk(WAVE_FORMAT_PCM, 1, 22050, 16))
                                       .ShortChunk("data", 5000, samples)
                                       .Bytes());
    CWaveSoundRead reader;
    // Opening succeeds because it gets as far as the start of the data chunk without reading the
    // samples.
    ASSERT_EQ(reader.Open(0, "cut_data.wav"), S_OK);
    std::vector<uint8_t> buffer(5000);
    DWORD dwRead = 0;
    LogMark mark;
    // The whole request fails; the 200 bytes that do exist are not handed out as a short read.
    EXPECT_EQ(reader.Read(5000, buffer.data(), &dwRead), E_FAIL);
    EXPECT_NE(mark.Since().find("  WaveReadFile error: mmioinfoIn.pchNext == mmioinfoIn.pchEndRead\n"), std::string::npos)
        << mark.Since();
}

TEST(WaveSoundRead, AResourceIsPreferredAndAClosedReaderFails)
{
    // A file of the same name with another format: the resource must win.
    WriteFileBytes("PREFERRED.WAV", PcmWave(8000, 2, ToneSamples(8000, 2, 500.0, 800)));
    CWaveSoundRead reader;
    ASSERT_EQ(reader.Open(0, "preferred.wav"), S_OK);
    // 22050 Hz and one channel belong to the resource; the file written above has 8000 Hz and two.
    EXPECT_EQ(reader.GetFormat().nSamplesPerSec, 22050u);
    EXPECT_EQ(reader.GetFormat().nChannels, 1);
    EXPECT_EQ(reader.GetSize(), 22050u * 2);

    // By number, from the resource data read in place.
    CWaveSoundRead byNumber;
    ASSERT_EQ(byNumber.Open(12, ""), S_OK);
    EXPECT_EQ(byNumber.GetFormat().nSamplesPerSec, 44100u);
    CWaveSoundRead fromFile;
    ASSERT_EQ(fromFile.Open(0, SoundPath("tone_stereo_44100.wav").c_str()), S_OK);
    // The same tone from both sources has to match byte for byte. Its 176400 bytes take two reads
    // of 100000 or less, so crossing a piece boundary is covered.
    EXPECT_EQ(ReadAll(byNumber, 100000), ReadAll(fromFile, 100000));

    reader.Close();
    LogMark mark;
    BYTE byte = 0;
    DWORD dwRead = 0;
    // Reset and Read each fail in their own step, the seek and the fetching of the buffer state,
    // and so leave two different log lines.
    EXPECT_EQ(reader.Reset(), E_FAIL);
    EXPECT_EQ(reader.Read(1, &byte, &dwRead), E_FAIL);
    EXPECT_NE(mark.Since().find("  WaveStartDataRead error: mmioSeek returned -1\n"), std::string::npos);
    EXPECT_NE(mark.Since().find("  WaveReadFile error: mmioGetInfo returned"), std::string::npos);
}

TEST(OggSoundRead, TonesOfTwoRatesAndChannelCountsDecode)
{
    const struct
    {
        const char* pszFile; // on disk; the resource has the name in capitals
        // Null when the sound is tested from its file alone.
        const char* pszResource;
        WORD wChannels;
        DWORD dwRate;
        double fSeconds;
    } cases[] = {
        {"tone_mono_22050.ogg", "tone_mono_22050.ogg", 1, 22050, 1.0},
        {"tone_stereo_44100.ogg", "Tone_Stereo_44100.ogg", 2, 44100, 1.0},
        {"tone_mono_11025.ogg", nullptr, 1, 11025, 4.0},
    };
    for (const auto& c : cases)
    {
        // Round 0 opens the file by its path, round 1 the resource by its name.
        for (int source = 0; source < 2; ++source)
        {
            // This has to come before strName is built, since making a std::string from a null
            // pointer is undefined.
            if (source == 1 && c.pszResource == nullptr)
                continue;
            SCOPED_TRACE(std::string(c.pszFile) + (source == 0 ? " from the file" : " from the resource"));
            const std::string strName = source == 0 ? SoundPath(c.pszFile) : c.pszResource;
            COggSoundRead reader;
            ASSERT_EQ(reader.Open(0, strName.c_str()), S_OK);
            const WAVEFORMATEX format = reader.GetFormat();
            EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(format.nChannels, c.wChannels);
            EXPECT_EQ(format.nSamplesPerSec, c.dwRate);
            EXPECT_EQ(format.wBitsPerSample, 16);
            EXPECT_EQ(format.nBlockAlign, c.wChannels * 2);
            EXPECT_EQ(format.nAvgBytesPerSec, c.dwRate * c.wChannels * 2);
            // Decoded bytes, not the size of the Ogg file: four seconds of mono at 11025 Hz give
            // 44100 * 2 = 88200.
            const DWORD dwExpected = static_cast<DWORD>(c.fSeconds * c.dwRate) * format.nBlockAlign;
            EXPECT_EQ(reader.GetSize(), dwExpected);
            EXPECT_NEAR(reader.GetDurationSeconds(), c.fSeconds, 0.01);

            // Whole 40960-byte requests until the end, where what is left comes.
            std::vector<uint8_t> block(40960);
            DWORD dwTotal = 0;
            // The 88200 bytes of the longest mono tone arrive as 40960, 40960 and 6280, and then a
            // read of 0 ends the loop.
            for (;;)
            {
                DWORD dwRead = 0;
                // Reaching the end is a success with zero bytes, which is how a caller tells it
                // from a decoding failure.
                ASSERT_EQ(reader.Read(40960, block.data(), &dwRead), S_OK);
                if (dwRead == 0)
                    break;
                dwTotal += dwRead;
                // While data is still left the piece must be full; the one that completes the
                // total may be shorter.
                if (dwTotal < dwExpected)
                {
                    EXPECT_EQ(dwRead, 40960u);
                }
            }
            EXPECT_EQ(dwTotal, dwExpected);
            EXPECT_EQ(reader.GetRemaining(), 0u);
            ASSERT_EQ(reader.Reset(), S_OK);
            // Counted in sample frames, not bytes: 88200 / 2 = 44100 for the four-second tone, and
            // 176400 / 4 = 44100 for the stereo one.
            EXPECT_EQ(reader.GetRemaining(), dwExpected / format.nBlockAlign);
        }
    }
}

TEST(OggSoundRead, BrokenFilesAreRefusedWithTheirLogLine)
{
    const std::vector<uint8_t> good = ReadFileBytes(SoundPath("tone_mono_22050.ogg"));
    // The table below takes the first 100 bytes, and stepping that far into a shorter vector would
    // be undefined.
    ASSERT_GT(good.size(), 4000u);
    const struct
    {
        const char* pszFile;
        std::vector<uint8_t> bytes; // empty: no file
        // The -132 in the WAVE row is vorbisfile's OV_ENOTVORBIS. The row with cut headers leaves
        // the code open.
        const char* pszLogLine;
    } cases[] = {
        {"missing.ogg", {}, "  CCOggSoundRead::Open error: fopen call failed\n"},
        {"", {}, "  CCOggSoundRead::Open error: fopen call failed\n"},
        {"not_ogg.ogg", PcmWave(22050, 1, ToneSamples(22050, 1, 440.0, 1000)), "  CCOggSoundRead::Open error: ov_open returned -132\n"},
        {"headers_cut.ogg", std::vector<uint8_t>(good.begin(), good.begin() + 100), "  CCOggSoundRead::Open error: ov_open returned "},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        PlaceCaseFile(c.pszFile, c.bytes);
        LogMark mark;
        COggSoundRead reader;
        EXPECT_EQ(reader.Open(0, c.pszFile), E_FAIL);
        EXPECT_NE(mark.Since().find(c.pszLogLine), std::string::npos) << mark.Since();
        DWORD dwRead = 1;
        BYTE byte = 0;
        EXPECT_EQ(reader.Read(1, &byte, &dwRead), E_FAIL);
        // A refused open leaves nothing to rewind and nothing counted as remaining, the same state
        // that Close leaves.
        EXPECT_EQ(reader.Reset(), E_FAIL);
        EXPECT_EQ(reader.GetRemaining(), 0u);
    }
}

TEST(OggSoundRead, ACutStreamIsRefusedOrDecodesWhatItHas)
{
    // The decoder judges a cut stream by where the cut falls: either it
    // refuses it at open with the log line, or it decodes what is there.
    const std::vector<uint8_t> good = ReadFileBytes(SoundPath("tone_stereo_44100.ogg"));
    // Cuts at half, at three quarters and ten bytes before the end, so damage to the last page
    // alone is covered as well.
    for (size_t nKeep : {good.size() / 2, good.size() * 3 / 4, good.size() - 10})
    {
        SCOPED_TRACE(::testing::Message() << nKeep << " of " << good.size() << " bytes");
        WriteFileBytes("cut.ogg", std::vector<uint8_t>(good.begin(), good.begin() + nKeep));
        COggSoundRead reader;
        LogMark mark;
        if (reader.Open(0, "cut.ogg") == S_OK)
        {
            const std::vector<uint8_t> data = ReadAll(reader, 40960);
            // The full tone decodes to 44100 * 4 = 176400 bytes. An Ogg page counts only when
            // complete, so even ten missing bytes cost some sound.
            EXPECT_LT(data.size(), 44100u * 4);
        }
        else
        {
            EXPECT_NE(mark.Since().find("  CCOggSoundRead::Open error: ov_open returned "), std::string::npos)
                << mark.Since();
        }
    }
}

TEST(OggSoundRead, AResourceIsPreferredOverAFile)
{
    // The file of that name is a stereo tone; the resource is the mono one.
    const std::vector<uint8_t> stereo = ReadFileBytes(SoundPath("tone_stereo_44100.ogg"));
    WriteFileBytes("preferred.ogg", stereo);
    COggSoundRead reader;
    ASSERT_EQ(reader.Open(0, "preferred.ogg"), S_OK);
    // One channel shows that the mono resource was opened and not the stereo file written above.
    EXPECT_EQ(reader.GetFormat().nChannels, 1);
    reader.Close();
    EXPECT_EQ(reader.GetRemaining(), 0u);
    EXPECT_EQ(reader.Reset(), E_FAIL);
}

TEST(OggSoundRead, MemorySeeksStayInsideTheData)
{
    const BYTE data[100] = {};
    const struct
    {
        DWORD dwStart;
        long long nOffset;
        int nOrigin;
        // The seek returns the new position where fseek would return 0, and -1 for a refusal,
        // which leaves the position as it was.
        int nResult;
        DWORD dwPosition;
    } cases[] = {
        {10, 40, SEEK_SET, 40, 40},
        {10, 500, SEEK_SET, 100, 100}, // past the end is the end
        {10, 0, SEEK_END, 100, 100},
        {10, -30, SEEK_END, 70, 70},
        {10, 5, SEEK_CUR, 15, 15},
        {10, -20, SEEK_SET, -1, 10}, // before the start is refused
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << "from " << c.dwStart << " by " << c.nOffset << " origin " << c.nOrigin);
        COggSoundRead::MemorySource source = {data, sizeof(data), c.dwStart};
        EXPECT_EQ(COggSoundRead::MemorySeek(&source, c.nOffset, c.nOrigin), c.nResult);
        EXPECT_EQ(source.dwPosition, c.dwPosition);
        // A read after it never runs past the data.
        BYTE out[200];
        // With an element size of 1 the result is a number of bytes. The request of 200 is larger
        // than the data, so the read has to be cut short in every row.
        const size_t nRead = COggSoundRead::MemoryRead(out, 1, sizeof(out), &source);
        // From position 40 that is 60 bytes, from the end 0, and after the refused seek 100 - 10 =
        // 90.
        EXPECT_EQ(nRead, sizeof(data) - c.dwPosition);
        // Having read all that was left, each row finishes at the end of the data, wherever it
        // began.
        EXPECT_EQ(COggSoundRead::MemoryTell(&source), 100);
    }
}
} // namespace
