// DirectSound set-up on Wine's device: the log it writes, the listener in
// DirectSound's axes, and the speaker configuration words.
#include <gtest/gtest.h>

#include <string>

#include "Audio/DirectSoundSetup.h"
#include "Support/SoundDevice.h"
#include "TestSounds.h"

using namespace AudioTest;

namespace
{
// Releases the device first, so the result does not depend on what an earlier test in the same
// process left open.
TEST(DirectSoundSetup, WithoutADeviceTheListenerCallsFail)
{
    SoundDevice::Release();
    // Taken before the failing calls, so that the last comparison shows the refused factor of 2
    // was not stored either.
    const DS3DLISTENER before = GetListenerParameters();
    EXPECT_EQ(SetDistanceFactor(2.0f), E_FAIL);
    const D3DVECTOR v = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(UpdateListener(v, v, v, v, 0.0f), E_FAIL);
    EXPECT_EQ(GetListenerParameters().flDistanceFactor, before.flDistanceFactor);
    EXPECT_EQ(GetSoundDeviceSpeakerConfig(), "unknown speaker config");
}

TEST(DirectSoundSetup, OpensTheDeviceAndLogsWhatItCanDo)
{
    HWND hWnd = SoundDevice::MakeWindow("sound test");
    LogMark mark;
    // Asserted, as are the three globals below: the rest of the test calls through these pointers
    // and cannot go on without them.
    ASSERT_EQ(InitDirectSound(hWnd), S_OK) << mark.Since();
    ASSERT_NE(g_pDS, nullptr);
    ASSERT_NE(g_pDSBPrimary, nullptr);
    ASSERT_NE(g_pDSListener, nullptr);
    const std::string log = mark.Since();
    // Only the fixed beginnings of the lines are looked for, because what follows them depends on
    // the device. Their order is not checked.
    for (const char* pszLine : {" Sound device: ", " Device module: ", " Sound device parameters:\n",
                                "  supports sample rates from ", "  number of unallocated static buffers ",
                                "  maximum number of static buffers ", "  number of unallocated 3-D buffers ",
                                "  maximum number of static 3-D buffers ", "The audio is played through"})
        EXPECT_NE(log.find(pszLine), std::string::npos) << pszLine << "\n" << log;
    // The search is case-sensitive and covers the whole set-up log, so a lowercase "error" in any
    // line fails the test.
    EXPECT_EQ(log.find("error"), std::string::npos) << log;

    // CD quality on the primary buffer.
    WAVEFORMATEX format = {};
    // Asks the buffer itself, so this checks the format DirectSound really applied.
    ASSERT_EQ(g_pDSBPrimary->GetFormat(&format, sizeof(format), nullptr), DS_OK);
    EXPECT_EQ(format.nSamplesPerSec, 44100u);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.wBitsPerSample, 16);

    // The listener in DirectSound's axes: y and z exchanged.
    const D3DVECTOR position = {1.0f, 2.0f, 3.0f};
    // The three components differ so that an exchange shows: (1, 2, 3) must come back as (1, 3,
    // 2). Likewise front (0, 1, 0) becomes (0, 0, 1) and top (0, 0, 1) becomes (0, 1, 0).
    const D3DVECTOR velocity = {0.0f, 0.0f, 0.0f};
    const D3DVECTOR front = {0.0f, 1.0f, 0.0f};
    const D3DVECTOR top = {0.0f, 0.0f, 1.0f};
    // Set before the listener update, which carries no distance factor of its own; reading 0.25
    // afterwards shows that the update left it alone.
    ASSERT_EQ(SetDistanceFactor(0.25f), DS_OK);
    ASSERT_EQ(UpdateListener(position, velocity, front, top, 0.0f), DS_OK);
    DS3DLISTENER applied = {};
    // DirectSound requires the caller to fill in the structure's size before it writes to it.
    applied.dwSize = sizeof(applied);
    ASSERT_EQ(g_pDSListener->GetAllParameters(&applied), DS_OK);
    EXPECT_FLOAT_EQ(applied.vPosition.x, 1.0f);
    EXPECT_FLOAT_EQ(applied.vPosition.y, 3.0f);
    EXPECT_FLOAT_EQ(applied.vPosition.z, 2.0f);
    EXPECT_FLOAT_EQ(applied.vOrientFront.z, 1.0f);
    EXPECT_FLOAT_EQ(applied.vOrientTop.y, 1.0f);
    EXPECT_FLOAT_EQ(applied.flDistanceFactor, 0.25f) << "the distance factor stays";
    EXPECT_FLOAT_EQ(applied.flDopplerFactor, 0.0f);

    // A second set-up (the music's, after a failed one) starts from nothing.
    ASSERT_EQ(InitDirectSound(hWnd), S_OK);
    SoundDevice::Release();
    // One call for each of the two set-ups above: COM counts its initialisations per thread, and
    // each needs its own release.
    CoUninitialize();
    CoUninitialize();
    // The window was handed to the set-up, so it goes only after the device has been released.
    DestroyWindow(hWnd);
}

// A configuration word holds the speaker type in its low byte and, for stereo, the angle in the
// byte at bit 16: stereo (4) with the wide geometry (20) is 0x00140004. An angle without a name in
// DirectSound, such as 15, gives the stereo sentence and its newline but no sentence about the
// arc.
TEST(DirectSoundSetup, SpeakerConfigurationsInWords)
{
    const struct
    {
        DWORD dwConfig;
        const char* pszText;
    } cases[] = {
        {DSSPEAKER_DIRECTOUT, "The audio is passed through directly, without being configured for speakers."},
        {DSSPEAKER_HEADPHONE, "The audio is played through headphones."},
        {DSSPEAKER_MONO, "The audio is played through a single speaker."},
        {DSSPEAKER_QUAD, "The audio is played through quadraphonic speakers."},
        {DSSPEAKER_SURROUND, "The audio is played through surround speakers."},
        {DSSPEAKER_5POINT1, "The audio is played through a speaker arrangement of five surround speakers with a subwoofer."},
        {DSSPEAKER_7POINT1, "The audio is played through a speaker arrangement of seven surround speakers with a subwoofer."},
        {8, "unknown speaker config"}, // 7.1 surround
        {9, "unknown speaker config"}, // 5.1 surround
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_WIDE),
         "The audio is played through stereo speakers.\nThe speakers are directed over an arc of 20 degrees."},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, DSSPEAKER_GEOMETRY_MAX),
         "The audio is played through stereo speakers.\nThe speakers are directed over an arc of 180 degrees."},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 5),
         "The audio is played through stereo speakers.\nThe speakers are directed over an arc of 5 degrees."},
        {DSSPEAKER_COMBINED(DSSPEAKER_STEREO, 15), "The audio is played through stereo speakers.\n"},
    };
    // Hex keeps the two parts of a failing word apart, as in 140004.
    for (const auto& c : cases)
        EXPECT_EQ(DescribeSpeakerConfig(c.dwConfig), c.pszText) << std::hex << c.dwConfig;
}
} // namespace
