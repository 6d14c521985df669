// Static sound objects on Wine's DirectSound device: loading WAVE and Ogg
// sounds, names, progress, volume and mute, counted plays and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "Audio/DirectSoundSetup.h"
#include "Audio/SoundObject.h"
#include "Audio/VolumeScale.h"
#include "Support/SoundDevice.h"
#include "TestSounds.h"

using namespace AudioTest;

namespace
{
// Loads small sounds into SoundObject on a real DirectSound device and looks straight at the
// buffer and fields that result. The fixture opens the device before each test and releases it
// afterwards, and a test then calls Create before it plays, mutes or refills. The tests share
// global state, namely g_pDS, the list g_SoundObjects and the static progress handler, so what a
// test changes there has to be put back before the next one runs. Timing tests poll Update,
// because counted plays move on through it.
class CountingHandler : public SoundObject::CLoadingProgressHandler
{
public:
    void OnLoadingProgress(int nItem, int nTotal) override
    {
        // Both arguments are expected to be zero, so they carry no position and the number of
        // calls is the measure of progress.
        EXPECT_EQ(nItem, 0);
        EXPECT_EQ(nTotal, 0);
        ++m_nCalls;
    }
    int m_nCalls = 0;
};

class SoundObjectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_hWnd = SoundDevice::MakeWindow("sound test");
        // A fatal failure here skips the test body, but TearDown still runs and cleans up.
        ASSERT_EQ(InitDirectSound(m_hWnd), S_OK);
    }
    void TearDown() override
    {
        // A handler set by a test lives on that test's stack and is gone by now; a pointer left in
        // the static would dangle into the next test's loading.
        SoundObject::s_pLoadingProgressHandler = nullptr;
        // The device goes first, while COM is still initialised and the window it was opened with
        // still exists.
        SoundDevice::Release();
        CoUninitialize(); // the set-up's
        DestroyWindow(m_hWnd);
    }
    HWND m_hWnd = nullptr;
};

TEST(VolumeScale, PercentAndHundredthsOfADecibel)
{
    // The expected values follow 5000 * log10(percent / 100), rounded: 50 gives -1505.15 and so
    // -1505, 80 gives -484.55 and so -485. Zero has no logarithm and takes the floor of -10000.
    const struct
    {
        int nPercent;
        LONG nHundredths;
    } cases[] = {{0, -10000}, {100, 0}, {50, -1505}, {10, -5000}, {1, -10000}, {80, -485}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(PercentToHundredthsOfDecibel(c.nPercent), c.nHundredths) << c.nPercent;
        // 0 and 1 percent both map to -10000, so the way back cannot tell them apart; the check
        // after the loop settles that the floor reads back as 0.
        if (c.nPercent > 1)
        {
            EXPECT_EQ(HundredthsOfDecibelToPercent(c.nHundredths), c.nPercent) << c.nPercent;
        }
    }
    EXPECT_EQ(HundredthsOfDecibelToPercent(-10000), 0);
}

TEST_F(SoundObjectTest, SoundsLoadFromResourcesAndFiles)
{
    const struct
    {
        WORD wId;
        const char* pszName;
        int nKind;
        const char* pszExpectedName;
        // One second of 16-bit sound: 44100 * 4 = 176400 bytes in stereo, 22050 * 2 = 44100 in
        // mono.
        DWORD dwSize;
        float fLength;
    } cases[] = {
        {12, "", SoundObject::READER_WAVE, "Sound id 12", 44100 * 4, 1.0f},
        {0, "TONE_MONO_22050.OGG", SoundObject::READER_OGG, "TONE_MONO_22050.OGG", 22050 * 2, 1.0f},
        {0, "preferred.wav", SoundObject::READER_WAVE, "preferred.wav", 22050 * 2, 1.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszExpectedName);
        SoundObject sound;
        ASSERT_EQ(sound.Create(c.wId, c.pszName, c.nKind), S_OK);
        EXPECT_EQ(sound.m_strName, c.pszExpectedName);
        ASSERT_NE(sound.m_pDSBuffer, nullptr);
        EXPECT_EQ(sound.m_dwBufferSize, c.dwSize);
        EXPECT_FLOAT_EQ(sound.m_fLength, c.fLength);

        // The whole buffer holds the decoded tone, its last tenth too.
        void* pData = nullptr;
        DWORD dwBytes = 0;
        // With DSBLOCK_ENTIREBUFFER the byte count of 0 is ignored, and a lock from offset 0 does
        // not wrap, so no second pointer is needed.
        ASSERT_EQ(sound.m_pDSBuffer->Lock(0, 0, &pData, &dwBytes, nullptr, nullptr, DSBLOCK_ENTIREBUFFER), DS_OK);
        const short* pSamples = static_cast<const short*>(pData);
        const DWORD nSamples = dwBytes / 2;
        // Root mean square over nFrom up to but not including nTo; the range must not be empty
        // because its length is the divisor.
        auto rms = [pSamples](DWORD nFrom, DWORD nTo) {
            double fSum = 0.0;
            for (DWORD i = nFrom; i < nTo; ++i)
                fSum += static_cast<double>(pSamples[i]) * pSamples[i];
            return std::sqrt(fSum / (nTo - nFrom));
        };
        const double fWhole = rms(0, nSamples);
        // For 22050 samples this starts at 19845. A load that stopped early would show here, even
        // where the average over the whole sound hides it.
        const double fLastTenth = rms(nSamples - nSamples / 10, nSamples);
        sound.m_pDSBuffer->Unlock(pData, dwBytes, nullptr, 0);
        // A sine with a peak of 16384 has this root mean square: 16384 / 1.4142 = 11585. The
        // margin leaves room for Ogg's lossy coding.
        EXPECT_NEAR(fWhole, 11585.0, 300.0);
        EXPECT_NEAR(fLastTenth, 11585.0, 300.0);
    }
}

TEST_F(SoundObjectTest, AFormatWithExtraBytesIsHandedOverWhole)
{
    // Extensible 16-bit stereo PCM: 22 extra bytes that DirectSound reads.
    std::vector<uint8_t> extra(22, 0);
    extra[0] = 16; // valid bits per sample
    extra[2] = 3;  // front left and right
    static const uint8_t kPcmSubFormat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    // Two bytes of valid bits and four of channel mask come first, so the sub-format starts at 6
    // and ends exactly at 6 + 16 = 22.
    std::copy(kPcmSubFormat, kPcmSubFormat + 16, extra.begin() + 6);
    WriteFileBytes("extensible_sound.wav", RiffBuilder()
                                               .Chunk("fmt ", FormatChunk(0xFFFE, 2, 44100, 16, &extra))
                                               .Chunk("data", ToneSamples(44100, 2, 500.0, 4410))
                                               .Bytes());
    SoundObject sound;
    ASSERT_EQ(sound.Create(0, "extensible_sound.wav", SoundObject::READER_WAVE), S_OK);
    ASSERT_NE(sound.m_pDSBuffer, nullptr);
    EXPECT_EQ(sound.m_dwBufferSize, 4410u * 4);
}

TEST_F(SoundObjectTest, RefusalsLeaveNoBuffer)
{
    const struct
    {
        const char* pszWhat;
        int nKind;
        const char* pszName;
        bool bDevice;
        // A null line means the row makes no claim about the log.
        const char* pszLogLine;
    } cases[] = {
        {"no device", SoundObject::READER_WAVE, "preferred.wav", false, "  SoundObject error: No DirectSound interface\n"},
        {"reader kind 2", 2, "preferred.wav", true, nullptr},
        {"missing file", SoundObject::READER_WAVE, "nothing.wav", true, "  WaveOpenFile error: mmioOpen returned NULL\n"},
        {"missing Ogg", SoundObject::READER_OGG, "nothing.ogg", true, "  CCOggSoundRead::Open error: fopen call failed\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        IDirectSound8* pDevice = g_pDS;
        if (!c.bDevice)
            g_pDS = nullptr;
        LogMark mark;
        SoundObject sound;
        EXPECT_EQ(sound.Create(0, c.pszName, c.nKind), E_FAIL);
        // Put back straight after Create, before any check, because the later rows and the
        // teardown need the device.
        g_pDS = pDevice;
        if (c.pszLogLine != nullptr)
        {
            EXPECT_NE(mark.Since().find(c.pszLogLine), std::string::npos) << mark.Since();
        }
        EXPECT_EQ(sound.m_pDSBuffer, nullptr);
        EXPECT_EQ(sound.PlayBuffer(false), E_FAIL);
        EXPECT_EQ(sound.SetVolume(50), E_FAIL);
        // Having no buffer to restore counts as success, unlike playing or setting the volume
        // without one.
        EXPECT_EQ(sound.RestoreBuffers(), S_OK);
    }
}

TEST_F(SoundObjectTest, LoadingReportsProgressPerPiece)
{
    // 250000 bytes of data: pieces of 100000, 100000 and 50000.
    WriteFileBytes("progress.wav", PcmWave(22050, 1, ToneSamples(22050, 1, 300.0, 125000)));
    CountingHandler handler;
    // Set before Create, since the whole file is read, and its progress reported, inside that
    // call.
    SoundObject::s_pLoadingProgressHandler = &handler;
    SoundObject sound;
    ASSERT_EQ(sound.Create(0, "progress.wav", SoundObject::READER_WAVE), S_OK);
    EXPECT_EQ(handler.m_nCalls, 3);
}

TEST_F(SoundObjectTest, VolumeMuteAndTheListOfAllSounds)
{
    // The list is global, so the test counts from whatever is in it already.
    const size_t nBefore = g_SoundObjects.size();
    std::unique_ptr<SoundObject> pFirst(new SoundObject());
    std::unique_ptr<SoundObject> pSecond(new SoundObject());
    ASSERT_EQ(g_SoundObjects.size(), nBefore + 2);
    EXPECT_EQ(g_SoundObjects.back(), pSecond.get());
    ASSERT_EQ(pFirst->Create(0, "preferred.wav", SoundObject::READER_WAVE), S_OK);

    auto bufferVolume = [&pFirst]() {
        // DirectSound volumes run from -10000 to 0, so a 1 that comes back shows that GetVolume
        // did not fill it in.
        LONG nVolume = 1;
        pFirst->m_pDSBuffer->GetVolume(&nVolume);
        return nVolume;
    };
    ASSERT_EQ(pFirst->SetVolume(50), DS_OK);
    EXPECT_EQ(bufferVolume(), -1505);

    // Range 20..60: 50 percent is 40.
    pFirst->m_nMinVolume = 20;
    pFirst->m_nMaxVolume = 60;
    ASSERT_EQ(pFirst->SetVolume(50), DS_OK);
    EXPECT_EQ(bufferVolume(), PercentToHundredthsOfDecibel(40));
    // Without the full range, the 80 percent set below would come out as 20 + 40 * 0.8 = 52.
    pFirst->m_nMinVolume = 0;
    pFirst->m_nMaxVolume = 100;

    EXPECT_EQ(ToggleMuteAllSounds(), static_cast<int>(nBefore + 2));
    EXPECT_TRUE(pFirst->m_bMuted);
    // The second sound was never loaded, yet it takes the flag and is part of the returned count.
    EXPECT_TRUE(pSecond->m_bMuted);
    EXPECT_EQ(bufferVolume(), -10000);
    // While muted the volume is only remembered.
    EXPECT_EQ(pFirst->SetVolume(80), E_FAIL);
    EXPECT_EQ(bufferVolume(), -10000);
    ToggleMuteAllSounds();
    EXPECT_FALSE(pFirst->m_bMuted);
    // The 80 percent that was refused while muted takes effect now, as -485, in place of the 50
    // percent last set before it.
    EXPECT_EQ(bufferVolume(), PercentToHundredthsOfDecibel(80));

    pSecond.reset();
    EXPECT_EQ(g_SoundObjects.size(), nBefore + 1);
}

TEST_F(SoundObjectTest, CountedPlaysRunTheirRoundsAndStopEndsThem)
{
    // A short sound played three times: Update starts each next round.
    WriteFileBytes("blip.wav", PcmWave(22050, 1, ToneSamples(22050, 1, 700.0, 2205)));
    SoundObject sound;
    ASSERT_EQ(sound.Create(0, "blip.wav", SoundObject::READER_WAVE), S_OK);
    // Each round lasts 2205 / 22050 = 0.1 seconds, so the three take about 0.3 seconds plus the
    // polling.
    ASSERT_EQ(sound.PlayBuffer(3), S_OK);
    EXPECT_TRUE(sound.m_bPlaying);
    EXPECT_EQ(sound.m_nPlayCount, 3);
    ASSERT_TRUE(WaitFor([&sound]() {
        sound.Update();
        return sound.m_nPlayCount == 0;
    })) << "rounds left: " << sound.m_nPlayCount;

    // A stop ends a counted play for good.
    ASSERT_EQ(sound.PlayBuffer(5), S_OK);
    sound.Stop();
    EXPECT_FALSE(sound.m_bPlaying);
    // An Update after Stop must not take the rounds still owed as a reason to start the sound
    // again.
    sound.Update();
    DWORD dwStatus = 0;
    sound.m_pDSBuffer->GetStatus(&dwStatus);
    EXPECT_FALSE(dwStatus & DSBSTATUS_PLAYING);
    EXPECT_EQ(sound.m_nPlayCount, 0);

    // A looped sound keeps playing; playing it again does not restart it.
    ASSERT_EQ(sound.PlayBuffer(true), S_OK);
    // Passing true asks for an endless loop, where the numbers above ask for that many rounds. The
    // repeated call still reports success.
    ASSERT_EQ(sound.PlayBuffer(true), S_OK);
    sound.m_pDSBuffer->GetStatus(&dwStatus);
    EXPECT_TRUE(dwStatus & DSBSTATUS_LOOPING);
    sound.Stop();
}

TEST_F(SoundObjectTest, TheReaderIsClosedAfterLoadingSoARefillFails)
{
    SoundObject sound;
    ASSERT_EQ(sound.Create(0, "preferred.wav", SoundObject::READER_WAVE), S_OK);
    LogMark mark;
    // Create closes the reader once the buffer is filled, so the data cannot be read a second time
    // through the same object.
    EXPECT_EQ(sound.FillBuffer(), E_FAIL);
    EXPECT_NE(mark.Since().find("  SoundObject::FillBuffer error: the reader of preferred.wav is closed\n"),
              std::string::npos)
        << mark.Since();
}
} // namespace
