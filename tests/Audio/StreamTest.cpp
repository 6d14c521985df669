// The streaming back-ends: the ring's free space, the Ogg stream's fill
// decisions over a scripted ring and reader, its worker's failure count, real
// Ogg streams on Wine's device started and stopped many times, and DirectShow
// on a WAVE file and on a file it cannot render.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "Audio/DirectShowObject.h"
#include "Audio/DirectSoundSetup.h"
#include "Audio/DirectSoundStream.h"
#include "Audio/OggSoundRead.h"
#include "Audio/OggStream.h"
#include "FakeFilterGraph.h"
#include "FakeSoundDevice.h"
#include "StreamFakes.h"
#include "Support/SoundDevice.h"
#include "TestSounds.h"

using namespace AudioTest;

namespace
{
TEST(DirectSoundStream, FreeSpaceOfTheRing)
{
    const DWORD kRing = 1000;
    const struct
    {
        const char* pszWhat;
        DWORD dwPlay, dwWrite, dwFree;
    } cases[] = {
        {"play cursor before the write cursor", 100, 400, 700},
        {"play cursor after the write cursor", 600, 200, 400},
        {"equal cursors: an empty ring", 300, 300, kRing},
        {"both at the start", 0, 0, kRing},
        {"write cursor at the end", 0, 999, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DirectSoundStream::FreeSpace(c.dwPlay, c.dwWrite, kRing), c.dwFree) << c.pszWhat;
}

TEST(COggStream, FillSizesFollowTheRing)
{
    const struct
    {
        const char* pszWhat;
        DWORD dwRate;
        WORD wChannels;
        DWORD dwThreshold, dwBlock;
    } cases[] = {
        {"44100 Hz stereo", 44100, 2, 81920, 40960},
        {"22050 Hz mono", 22050, 1, 66150, 40960},
        {"11025 Hz mono", 11025, 1, 33075, 33074},
        {"8000 Hz mono: two blocks leave a byte of the ring free", 8000, 1, 24000, 23998},
        {"12000 Hz mono", 12000, 1, 36000, 35998},
        {"11025 Hz stereo", 11025, 2, 66150, 40960},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        const WORD wAlign = static_cast<WORD>(c.wChannels * 2);
        const DWORD dwRing = 3 * c.dwRate * wAlign;
        DWORD dwThreshold = 0;
        DWORD dwBlock = 0;
        COggStream::FillSizesForRing(dwRing, wAlign, &dwThreshold, &dwBlock);
        EXPECT_EQ(dwThreshold, c.dwThreshold);
        EXPECT_EQ(dwBlock, c.dwBlock);
        EXPECT_EQ(dwBlock % wAlign, 0u);
        // The worker fills while the free space exceeds the threshold, so a
        // block must always fit then; the play's two blocks fit the ring.
        EXPECT_LE(dwBlock, dwThreshold);
        EXPECT_LT(2 * dwBlock, dwRing);
    }
}

TEST(COggStream, FillDecisionsOverAScriptedRing)
{
    // 44100 Hz stereo: ring 529200, block 40960.
    struct Case
    {
        const char* pszWhat;
        DWORD dwData;      // bytes the reader has
        DWORD dwFree;      // free space of the ring
        bool bLoop;
        bool bResult;
        DWORD dwWritten;   // bytes of the last write, 0 for none
        bool bSilence;
        int nState;
    };
    const Case cases[] = {
        {"a block when there is room", 500000, 529200, false, true, 40960, false, COggStream::STATE_PLAYING_ONCE},
        {"nothing when less than a block is free", 500000, 40959, false, false, 0, false, COggStream::STATE_PLAYING_ONCE},
        {"the rest at the end", 1000, 529200, false, true, 1000, false, COggStream::STATE_PLAYING_ONCE},
        {"0.1 s of silence after the end", 0, 529200, false, true, 17640, true, COggStream::STATE_DRAINING},
        {"a rewind when looping", 0, 529200, true, true, 0, false, COggStream::STATE_PLAYING_LOOPED},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        FakeReader* pReader = new FakeReader(c.bLoop ? 5000 : 200000, 4);
        if (c.bLoop)
            pReader->m_dwPosition = 5000; // at the end
        FakeRing* pRing = new FakeRing(44100, 2);
        pRing->m_dwFree = c.dwFree;
        FakeOggStream stream(pReader, pRing);
        ASSERT_EQ(stream.GetBlockSize(), 40960u);
        // Play sets the state; the fills under test come after it.
        stream.Play(c.bLoop);
        pRing->Stop();
        pRing->m_Writes.clear();
        pRing->m_dwFree = c.dwFree;
        pReader->m_dwPosition = c.bLoop ? 5000 : pReader->m_dwTotal - c.dwData;
        const int nResets = pReader->m_nResets;

        EXPECT_EQ(stream.FillBuffer(), c.bResult);
        const DWORD dwLast = pRing->m_Writes.empty() ? 0 : pRing->m_Writes.back();
        if (!c.bLoop)
        {
            EXPECT_EQ(dwLast, c.dwWritten);
        }
        EXPECT_EQ(pRing->m_bLastWasSilence && !pRing->m_Writes.empty(), c.bSilence);
        EXPECT_EQ(stream.GetState(), c.nState);
        if (c.bLoop)
        {
            EXPECT_EQ(pReader->m_nResets, nResets + 1);
            EXPECT_EQ(dwLast, 5000u) << "read on from the start";
        }
        stream.Stop();
    }
}

TEST(COggStream, AReadThatYieldsNothingEndsTheData)
{
    FakeReader* pReader = new FakeReader(100000, 4);
    FakeRing* pRing = new FakeRing(44100, 2);
    FakeOggStream stream(pReader, pRing);
    stream.Play(false);
    stream.Stop();
    pRing->m_Writes.clear();
    pReader->m_bReadNothing = true; // the count promises more than there is
    stream.Play(false);
    EXPECT_EQ(stream.GetState(), COggStream::STATE_DRAINING);
    ASSERT_FALSE(pRing->m_Writes.empty());
    EXPECT_TRUE(pRing->m_bLastWasSilence);
    stream.Stop();
}

TEST(COggStream, TheWorkerForgivesFailuresBetweenSuccesses)
{
    // Every third write fails, for ever: spread failures never add up.
    FakeReader* pReader = new FakeReader(200000, 4);
    FakeRing* pRing = new FakeRing(44100, 2);
    pRing->m_bEndlessRoom = true;
    pRing->m_nFailEvery = 3;
    FakeOggStream stream(pReader, pRing);
    LogMark mark;
    stream.Play(true);
    ASSERT_TRUE(WaitFor([&]() { return pRing->AttemptCount() > 60; }));
    EXPECT_EQ(stream.GetState(), COggStream::STATE_PLAYING_LOOPED);
    EXPECT_EQ(mark.Since().find("NumFails"), std::string::npos) << mark.Since();

    // Ten in a row stop the track; the worker parks and a later play works.
    pRing->m_nFailEvery = 0;
    pRing->m_nFailFrom = pRing->AttemptCount() + 1;
    ASSERT_TRUE(WaitFor([&]() { return stream.GetState() == COggStream::STATE_STOPPED; }));
    EXPECT_NE(mark.Since().find("OggStream::Run NumFails >= 10\n"), std::string::npos) << mark.Since();
    pRing->m_nFailFrom = 0;
    const size_t nWrites = pRing->WriteCount();
    stream.Play(true);
    ASSERT_TRUE(WaitFor([&]() { return pRing->WriteCount() > nWrites + 20; }));
    EXPECT_EQ(stream.GetState(), COggStream::STATE_PLAYING_LOOPED);
    stream.Stop();
}

TEST(COggStream, ABriefFailureOfTheDeviceDoesNotStopTheMusic)
{
    // Every write fails for a moment: the worker pauses between its tries,
    // so the moment does not use up its failures and the music goes on.
    FakeReader* pReader = new FakeReader(200000, 4);
    FakeRing* pRing = new FakeRing(44100, 2);
    pRing->m_bEndlessRoom = true;
    FakeOggStream stream(pReader, pRing);
    LogMark mark;
    stream.Play(true);
    ASSERT_TRUE(WaitFor([&]() { return pRing->WriteCount() > 10; }));
    const int nFailFrom = pRing->AttemptCount() + 1;
    pRing->m_nFailFrom = nFailFrom;
    ASSERT_TRUE(WaitFor([&]() { return pRing->AttemptCount() >= nFailFrom + 1; }));
    pRing->m_nFailFrom = 0; // the device is back
    const size_t nWrites = pRing->WriteCount();
    ASSERT_TRUE(WaitFor([&]() { return pRing->WriteCount() > nWrites + 10 || !stream.IsPlaying(); }));
    EXPECT_EQ(stream.GetState(), COggStream::STATE_PLAYING_LOOPED);
    EXPECT_EQ(mark.Since().find("NumFails"), std::string::npos) << mark.Since();
    stream.Stop();
}

TEST(COggStream, APlayedOnceTrackEndsWhenTheRingHasPlayedOut)
{
    FakeReader* pReader = new FakeReader(30000, 4);
    FakeRing* pRing = new FakeRing(44100, 2);
    FakeOggStream stream(pReader, pRing);
    stream.Play(false);
    // Everything and the silence were queued by the play itself.
    EXPECT_EQ(stream.GetState(), COggStream::STATE_DRAINING);
    EXPECT_TRUE(stream.IsPlaying());
    pRing->PlayOut();
    ASSERT_TRUE(WaitFor([&]() { return stream.GetState() == COggStream::STATE_STOPPED; }));
    EXPECT_FALSE(stream.IsPlaying());
}

TEST(COggStream, AnUnderrunIsRefilledAndRestarted)
{
    FakeReader* pReader = new FakeReader(2000000, 4);
    FakeRing* pRing = new FakeRing(44100, 2);
    FakeOggStream stream(pReader, pRing);
    stream.Play(false);
    ASSERT_TRUE(WaitFor([&]() { return pRing->GetAvailableSize() <= stream.GetFillThreshold(); }));
    const int nPlays = pRing->m_nPlays;
    pRing->PlayOut(); // the watcher stopped an empty ring
    ASSERT_TRUE(WaitFor([&]() { return pRing->m_nPlays > nPlays; }));
    EXPECT_EQ(stream.GetState(), COggStream::STATE_PLAYING_ONCE);
    stream.Stop();
}

class DeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CoInitialize(nullptr);
        m_hWnd = SoundDevice::MakeWindow("stream test");
        ASSERT_EQ(InitDirectSound(m_hWnd), S_OK);
    }
    void TearDown() override
    {
        SoundDevice::Release();
        DestroyWindow(m_hWnd);
        CoUninitialize(); // the set-up's
        CoUninitialize(); // this test's
    }
    HWND m_hWnd = nullptr;
};

TEST_F(DeviceTest, OggStreamsOpenOnTheDeviceOrRefuse)
{
    {
        COggStream stream;
        ASSERT_TRUE(stream.Init());
        ASSERT_TRUE(stream.Open(0, SoundPath("tone_stereo_44100_long.ogg").c_str()));
        ASSERT_NE(stream.GetStream(), nullptr);
        EXPECT_EQ(stream.GetStream()->GetRingSize(), 3u * 176400);
        EXPECT_EQ(stream.GetStream()->GetState(), DirectSoundStream::STATE_STOPPED);
        EXPECT_NEAR(stream.GetDuration(), 5.0, 0.01);
    }
    {
        LogMark mark;
        COggStream stream;
        ASSERT_TRUE(stream.Init());
        EXPECT_FALSE(stream.Open(0, "no such.ogg"));
        EXPECT_NE(mark.Since().find("m_pOggStream->Open 0 no such.ogg FAILED: 80004005\n"), std::string::npos)
            << mark.Since();
        stream.Play(false); // nothing to play: no crash
        EXPECT_EQ(stream.GetState(), COggStream::STATE_STOPPED);
    }
    {
        // Without a device the stream fails silently.
        IDirectSound8* pDevice = g_pDS;
        g_pDS = nullptr;
        COggStream stream;
        ASSERT_TRUE(stream.Init());
        EXPECT_FALSE(stream.Open(0, "TONE_MONO_22050.OGG"));
        g_pDS = pDevice;
    }
}

TEST_F(DeviceTest, ManyStartsAndStopsEndWithEveryThreadJoined)
{
    // A short track played once runs out by itself; a long one is stopped
    // while it plays; every stream is destroyed while its threads run.
    for (int i = 0; i < 40; ++i)
    {
        SCOPED_TRACE(::testing::Message() << "cycle " << i);
        COggStream* pStream = new COggStream();
        ASSERT_TRUE(pStream->Init());
        const bool bShort = i % 4 == 0;
        ASSERT_TRUE(pStream->Open(0, SoundPath(bShort ? "tone_stereo_44100_short.ogg" : "tone_mono_22050.ogg").c_str()));
        pStream->Play(i % 2 == 1);
        EXPECT_TRUE(pStream->IsPlaying());
        EXPECT_TRUE(pStream->GetStream()->IsPlaying());
        if (bShort)
        {
            ASSERT_TRUE(WaitFor([pStream]() { return !pStream->IsPlaying(); }));
            EXPECT_FALSE(pStream->GetStream()->IsPlaying());
        }
        else if (i % 3 == 0)
        {
            EXPECT_TRUE(pStream->Stop());
            EXPECT_FALSE(pStream->GetStream()->IsPlaying());
        }
        const HANDLE hWorker = pStream->GetHandle();
        HANDLE hWorkerCopy = nullptr;
        DuplicateHandle(GetCurrentProcess(), hWorker, GetCurrentProcess(), &hWorkerCopy, 0, FALSE, DUPLICATE_SAME_ACCESS);
        HANDLE hWatcherCopy = nullptr;
        DuplicateHandle(GetCurrentProcess(), pStream->GetStream()->GetHandle(), GetCurrentProcess(), &hWatcherCopy, 0,
                        FALSE, DUPLICATE_SAME_ACCESS);
        const DWORD dwStart = GetTickCount();
        delete pStream;
        EXPECT_LT(GetTickCount() - dwStart, 5000u) << "joining took too long";
        EXPECT_EQ(WaitForSingleObject(hWorkerCopy, 0), WAIT_OBJECT_0) << "the worker has ended";
        EXPECT_EQ(WaitForSingleObject(hWatcherCopy, 0), WAIT_OBJECT_0) << "the watcher has ended";
        CloseHandle(hWorkerCopy);
        CloseHandle(hWatcherCopy);
    }
}

TEST_F(DeviceTest, AStreamNeverPlayedEndsItsSuspendedThreads)
{
    COggStream* pStream = new COggStream();
    ASSERT_TRUE(pStream->Init());
    ASSERT_TRUE(pStream->Open(0, "TONE_MONO_22050.OGG"));
    EXPECT_FALSE(pStream->HasStarted());
    delete pStream; // must not hang on a thread that never ran
}

TEST_F(DeviceTest, TheRingStopsItselfOnceEverythingWrittenHasPlayed)
{
    COggSoundRead reader;
    ASSERT_EQ(reader.Open(0, "TONE_MONO_22050.OGG"), S_OK);
    DirectSoundStream ring;
    ASSERT_TRUE(ring.Create(g_pDS, reader.GetFormat()));
    EXPECT_EQ(ring.GetAvailableSize(), ring.GetRingSize()) << "a fresh ring is empty";
    std::vector<BYTE> block(8820); // 0.2 s
    DWORD dwRead = 0;
    ASSERT_EQ(reader.Read(static_cast<DWORD>(block.size()), block.data(), &dwRead), S_OK);
    ASSERT_TRUE(ring.AddSoundData(block.data(), dwRead));
    EXPECT_EQ(ring.GetWriteCursor(), dwRead);
    EXPECT_EQ(ring.GetTotalWritten(), dwRead);
    LogMark mark;
    EXPECT_FALSE(ring.AddSoundData(block.data(), ring.GetRingSize()));
    EXPECT_NE(mark.Since().find("DirectSoundStream::AddSoundData: GetAvailableSize() < dwSize\n"), std::string::npos);
    ASSERT_TRUE(ring.Play());
    ASSERT_TRUE(WaitFor([&ring]() { return ring.HasPlayedOut(); }));
    EXPECT_EQ(ring.GetState(), DirectSoundStream::STATE_STOPPED);
    EXPECT_EQ(ring.GetWriteCursor(), 0u);
    EXPECT_EQ(ring.GetAvailableSize(), ring.GetRingSize());
    EXPECT_FALSE(ring.Stop()) << "already stopped";

    // Volume and mute.
    ASSERT_TRUE(ring.SetVolume(50));
    EXPECT_EQ(ring.GetVolume(), 50);
    ring.ToggleMute();
    EXPECT_EQ(ring.GetVolume(), 0);
    EXPECT_TRUE(ring.SetVolume(70)) << "only remembered while muted";
    EXPECT_EQ(ring.GetVolume(), 0);
    ring.ToggleMute();
    EXPECT_EQ(ring.GetVolume(), 70);
}

// A ring on the device whose starts are counted, and whose watcher's turn
// and counters a test may drive.
class CountedRing : public DirectSoundStream
{
public:
    bool Play() override
    {
        ++m_nPlays;
        return DirectSoundStream::Play();
    }
    using DirectSoundStream::CheckPlayedOut;
    using DirectSoundStream::StartCountersAt;
    std::atomic<int> m_nPlays{0};
};

// A reader whose reads from the given one on hang until the test lets them
// go, and then fail once: a decoder or disk that stalls.
class StallingReader : public FakeReader
{
public:
    StallingReader(int nStallAt, WORD wBlockAlign)
        : FakeReader(0x7FFFFFFF, wBlockAlign), m_nStallAt(nStallAt), m_hRelease(CreateEventA(nullptr, TRUE, FALSE, nullptr))
    {
    }
    ~StallingReader() override { CloseHandle(m_hRelease); }
    HRESULT Read(DWORD dwSize, BYTE* pBuffer, DWORD* pdwRead) override
    {
        if (++m_nCalls == m_nStallAt)
        {
            m_bStalled = true;
            WaitForSingleObject(m_hRelease, INFINITE);
            *pdwRead = 0;
            return E_FAIL;
        }
        return FakeReader::Read(dwSize, pBuffer, pdwRead);
    }
    void Release() { SetEvent(m_hRelease); }

    std::atomic<bool> m_bStalled{false};

private:
    int m_nCalls = 0;
    int m_nStallAt;
    HANDLE m_hRelease;
};

WAVEFORMATEX PcmFormat(DWORD dwRate, WORD wChannels)
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = wChannels;
    format.nSamplesPerSec = dwRate;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(wChannels * 2);
    format.nAvgBytesPerSec = dwRate * format.nBlockAlign;
    return format;
}

TEST(DirectSoundStream, ALostBufferIsRestoredAndWrittenAtOurCursor)
{
    // Another program took the sound device: the buffer is lost, and the
    // device refuses to restore it twice before it gives it back.
    FakeSoundDevice device;
    DirectSoundStream ring;
    ASSERT_TRUE(ring.Create(&device, PcmFormat(22050, 1)));
    FakeSoundBuffer* pBuffer = device.m_pBuffer;
    std::vector<BYTE> block(20000, 0x22);
    ASSERT_TRUE(ring.AddSoundData(block.data(), 20000));
    pBuffer->m_bLost = true;
    pBuffer->m_nRestoresRefused = 2;
    LogMark mark;
    EXPECT_FALSE(ring.AddSoundData(block.data(), 20000));
    EXPECT_NE(mark.Since().find("m_pSoundBuffer->Restore FAILED: 88780096\n"), std::string::npos) << mark.Since();
    EXPECT_FALSE(ring.Play());

    // Given back: the write goes where our own cursor stands (the ring's
    // bookkeeping counts from there), not where the device would write.
    pBuffer->m_dwPlayCursor = 1000;
    ASSERT_TRUE(ring.AddSoundData(block.data(), 20000));
    EXPECT_EQ(pBuffer->m_LockOffsets.back(), 20000u);
    EXPECT_EQ(pBuffer->m_LockFlags.back(), 0u);
    EXPECT_EQ(ring.GetWriteCursor(), 40000u);

    // A start that finds the buffer lost restores it and plays.
    pBuffer->m_bLost = true;
    EXPECT_TRUE(ring.Play());
    EXPECT_TRUE(pBuffer->m_bPlaying);
    ring.Stop();
}

TEST_F(DeviceTest, AStalledStreamStartsAgainForEveryRingSize)
{
    // Every ring size of the fill table, the two-block rings of slow mono
    // formats among them: after a stall longer than the queued music the
    // watcher stops the ring, and once refilled it must play again.
    const struct
    {
        DWORD dwRate;
        WORD wChannels;
    } formats[] = {{44100, 2}, {22050, 1}, {11025, 1}, {8000, 1}, {12000, 1}, {11025, 2}};
    for (const auto& f : formats)
    {
        SCOPED_TRACE(::testing::Message() << f.dwRate << " Hz, " << f.wChannels << " channel(s)");
        const WAVEFORMATEX format = PcmFormat(f.dwRate, f.wChannels);
        {
            // Filled to the brim, a stopped ring must not read as empty.
            DirectSoundStream ring;
            ASSERT_TRUE(ring.Create(g_pDS, format));
            DWORD dwThreshold = 0;
            DWORD dwBlock = 0;
            COggStream::FillSizesForRing(ring.GetRingSize(), format.nBlockAlign, &dwThreshold, &dwBlock);
            std::vector<BYTE> block(dwBlock, 0x11);
            DWORD dwWritten = 0;
            for (int i = 0; i < 4 && ring.AddSoundData(block.data(), dwBlock); ++i)
                dwWritten += dwBlock;
            EXPECT_GE(dwWritten, 2 * dwBlock) << "the play's two blocks fit";
            EXPECT_EQ(ring.GetAvailableSize(), ring.GetRingSize() - dwWritten);
        }

        StallingReader* pReader = new StallingReader(3, format.nBlockAlign);
        CountedRing* pRing = new CountedRing();
        ASSERT_TRUE(pRing->Create(g_pDS, format));
        FakeOggStream stream(pReader, pRing);
        const DWORD dwStart = GetTickCount();
        stream.Play(true);
        ASSERT_TRUE(WaitFor([&]() { return pReader->m_bStalled.load(); }));
        // The stall outlasts everything queued before it.
        const ULONGLONG qwQueued = pRing->GetTotalWritten();
        ASSERT_TRUE(WaitFor([&]() {
            return DirectSoundStream::PlayedBytes(GetTickCount() - dwStart, format.nAvgBytesPerSec) > qwQueued + format.nAvgBytesPerSec / 5;
        }));
        pReader->Release();
        EXPECT_TRUE(WaitFor([&]() { return pRing->m_nPlays >= 2 && pRing->IsPlaying(); }))
            << "the ring was started " << pRing->m_nPlays << " time(s)";
        EXPECT_EQ(stream.GetState(), COggStream::STATE_PLAYING_LOOPED);
        stream.Stop();
    }
}

TEST_F(DeviceTest, TheWatcherCountsPastFourGigabytes)
{
    // A looped track writes 2^32 bytes in 6.76 hours at 44.1 kHz stereo: the
    // counters cross that mark here with 2.6 s of music still queued, which
    // must play on; once all of it has played the ring stops.
    const WAVEFORMATEX format = PcmFormat(44100, 2);
    const ULONGLONG qwWrap = 1ull << 32;
    const ULONGLONG qwQueued = 26 * format.nAvgBytesPerSec / 10;
    const ULONGLONG starts[] = {qwWrap - 1000, qwWrap - 40960, qwWrap - 1, 3 * qwWrap - 4};
    for (const ULONGLONG qwStart : starts)
    {
        SCOPED_TRACE(::testing::Message() << "written " << qwStart);
        CRITICAL_SECTION lock;
        InitializeCriticalSection(&lock);
        {
            CountedRing ring;
            ring.SetOwnerLock(&lock);
            ASSERT_TRUE(ring.Create(g_pDS, format));
            std::vector<BYTE> block(40960, 0x11);
            ASSERT_TRUE(ring.AddSoundData(block.data(), 40960));
            ASSERT_TRUE(ring.Play());
            EnterCriticalSection(&lock);
            const ULONGLONG qwWritten = qwStart + 40960;
            ring.StartCountersAt(qwStart, (qwWritten - qwQueued) * 1000 / format.nAvgBytesPerSec);
            ASSERT_TRUE(ring.AddSoundData(block.data(), 40960));
            EXPECT_EQ(ring.GetTotalWritten(), qwWritten);
            LeaveCriticalSection(&lock);
            ring.CheckPlayedOut();
            EXPECT_TRUE(ring.IsPlaying());
            EXPECT_FALSE(ring.HasPlayedOut());

            ring.StartCountersAt(qwWritten, qwWritten * 1000 / format.nAvgBytesPerSec + 1);
            ring.CheckPlayedOut();
            EXPECT_FALSE(ring.IsPlaying());
            EXPECT_TRUE(ring.HasPlayedOut());
        }
        DeleteCriticalSection(&lock);
    }
}

TEST_F(DeviceTest, DirectShowPlaysAWaveFileToItsEnd)
{
    // 0.5 s of tone.
    WriteFileBytes("directshow.wav", PcmWave(22050, 1, ToneSamples(22050, 1, 440.0, 11025)));
    char szPath[MAX_PATH];
    GetFullPathNameA("directshow.wav", MAX_PATH, szPath, nullptr);
    DirectShowObject track;
    ASSERT_TRUE(track.Open(szPath));
    EXPECT_EQ(track.GetState(), DirectShowObject::STATE_STOPPED);
    EXPECT_TRUE(track.Stop()) << "stopping a stopped track touches nothing";
    EXPECT_NEAR(track.GetDuration(), 0.5, 0.05);

    // Played once, it stops and rewinds at the end of the file.
    track.Play(false);
    EXPECT_EQ(track.GetState(), DirectShowObject::STATE_PLAYING);
    ASSERT_TRUE(WaitFor([&track]() { return track.GetState() == DirectShowObject::STATE_STOPPED; }, 30000));
    EXPECT_LT(track.GetPosition(), 0.05);

    // Played again from its park; a looping track plays over its end.
    track.Play(true);
    Sleep(0);
    EXPECT_TRUE(track.SetVolume(40));
    EXPECT_EQ(track.GetVolume(), 40);
    track.ToggleMute();
    EXPECT_EQ(track.GetVolume(), 0);
    track.ToggleMute();
    EXPECT_EQ(track.GetVolume(), 40);
    EXPECT_TRUE(track.Stop());
    EXPECT_EQ(track.GetState(), DirectShowObject::STATE_STOPPED);

    // Closing while it plays does not wait for the end of the file.
    track.Play(true);
    const DWORD dwStart = GetTickCount();
    track.Close();
    EXPECT_LT(GetTickCount() - dwStart, 5000u);
    EXPECT_EQ(track.GetState(), DirectShowObject::STATE_NOT_OPENED);
    EXPECT_TRUE(track.HasEnded());
}

TEST_F(DeviceTest, DirectShowSeesEveryPlayOfATrackToItsEnd)
{
    // A playlist comes back to the same file again and again: each play
    // must end by itself, the later ones as the first. The second file's
    // header claims a second of sound of which a quarter is there.
    const std::vector<uint8_t> tone = ToneSamples(22050, 1, 500.0, 5512);
    std::vector<uint8_t> truncated = RiffBuilder()
                                         .Chunk("fmt ", FormatChunk(WAVE_FORMAT_PCM, 1, 22050, 16))
                                         .ShortChunk("data", 44100, tone)
                                         .Bytes();
    const struct
    {
        const char* pszFile;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"replayed.wav", PcmWave(22050, 1, tone)},
        {"replayed_truncated.wav", truncated},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        WriteFileBytes(c.pszFile, c.bytes);
        char szPath[MAX_PATH];
        GetFullPathNameA(c.pszFile, MAX_PATH, szPath, nullptr);
        DirectShowObject track;
        ASSERT_TRUE(track.Open(szPath));
        for (int nPlay = 1; nPlay <= 3; ++nPlay)
        {
            SCOPED_TRACE(::testing::Message() << "play " << nPlay);
            track.Play(false);
            ASSERT_TRUE(WaitFor([&track]() { return track.GetState() == DirectShowObject::STATE_STOPPED; }, 30000));
            EXPECT_FALSE(track.HasEnded()) << "the worker waits for the next play";
        }
        track.Close();
        EXPECT_TRUE(track.HasEnded());
    }
}

// A DirectShow track over a graph of the test's own.
class TrackOnFakeGraph : public DirectShowObject
{
public:
    TrackOnFakeGraph(IMediaControl* pControl, IMediaEvent* pEvent) { AttachGraph("C:\\music\\broken.mp3", pControl, pEvent); }
};

TEST(DirectShowObject, AGraphThatGivesUpEndsTheTrack)
{
    // A decoder that fails part-way: the graph posts an abort. The track
    // must end, so that the playlist moves on, and be playable again.
    FakeMediaControl control;
    FakeMediaEvent events;
    TrackOnFakeGraph track(&control, &events);
    const struct
    {
        const char* pszWhat;
        long nCode;
        LONG_PTR nParam;
        const char* pszLogLine;
    } cases[] = {
        {"an error abort", EC_ERRORABORT, static_cast<LONG_PTR>(E_FAIL),
         "DirectShow: playing \"C:\\music\\broken.mp3\" stopped by an error: 80004005\n"},
        {"the end of the file", EC_COMPLETE, 0, nullptr},
        {"a user abort", EC_USERABORT, 0, "stopped by an error: 80004004\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        LogMark mark;
        track.Play(false);
        ASSERT_EQ(track.GetState(), DirectShowObject::STATE_PLAYING);
        events.Post(c.nCode, c.nParam);
        ASSERT_TRUE(WaitFor([&track]() { return track.GetState() == DirectShowObject::STATE_STOPPED; }));
        EXPECT_FALSE(control.m_bRunning) << "the graph is stopped";
        if (c.pszLogLine != nullptr)
        {
            EXPECT_NE(mark.Since().find(c.pszLogLine), std::string::npos) << mark.Since();
        }
    }
    track.Close();
}

TEST_F(DeviceTest, DirectShowRefusesAFileItCannotRender)
{
    const struct
    {
        const char* pszFile;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"garbage.xyz", std::vector<uint8_t>(4000, 0x5A)},
        {"missing_directshow.wav", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszFile);
        PlaceCaseFile(c.pszFile, c.bytes);
        LogMark mark;
        DirectShowObject track;
        EXPECT_FALSE(track.Open(c.pszFile));
        EXPECT_NE(mark.Since().find("m_pGraphBuilder->RenderFile FAILED: "), std::string::npos) << mark.Since();
        track.Play(false); // a graph that rendered nothing may still be asked: no crash
        track.Close();
    }
    // A path longer than the system allows fails to open.
    DirectShowObject track;
    const std::string strLong(400, 'a');
    EXPECT_FALSE(track.Open(strLong.c_str()));
}
} // namespace
