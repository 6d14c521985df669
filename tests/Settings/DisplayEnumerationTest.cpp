// The settings dialog's hardware side without its window: the defaults it
// chooses from the adapter's facts, and the display enumeration over a fake
// Direct3D (which modes are offered and in which order, which adapters are
// kept and under which number, the stored monitor number, the Direct3D
// object released on every path).
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <objbase.h>

#include "Fakes/FakeDirect3D9.h"
#include "HardwareFacts.h"
#include "SettingsDlg.h"

namespace
{
// The factory is a plain function pointer with no room for context, so CreateFake finds the fake
// here. SetUp fills it and TearDown clears it; in between it holds the fixture's own reference.
FakeDirect3D9* g_pFake = nullptr;

IDirect3D9* WINAPI CreateFake(UINT)
{
    if (g_pFake == nullptr)
        return nullptr;
    // The caller gets a reference of its own, as from Direct3DCreate9, and must release it.
    // Without this, a correct release in the dialog would use up the fixture's reference.
    g_pFake->AddRef();
    return g_pFake;
}

// Stands in for Direct3DCreate9 failing, which it reports by returning null.
IDirect3D9* WINAPI CreateNothing(UINT)
{
    return nullptr;
}

HMONITOR PrimaryMonitor()
{
    return MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
}

class DisplayEnumeration : public ::testing::Test
{
protected:
    // The fake and the factory pointer are in place before the dialog is constructed, so the
    // dialog never sees the real Direct3D.
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        g_pFake = new FakeDirect3D9();
        g_pFake->m_Adapters[0].hMonitor = PrimaryMonitor();
        g_pfnSettingsDirect3DCreate = CreateFake;
        m_pDialog.reset(new CSettingsDlg());
    }
    void TearDown() override
    {
        // The real factory goes back before the fake is given up, so the pointer does not outlive
        // what it hands out. The dialog still exists when the count is checked, so a reference it
        // had kept would show up too.
        g_pfnSettingsDirect3DCreate = Direct3DCreate9;
        // Only the test's own reference is left.
        EXPECT_EQ(g_pFake->RefCount(), 1u);
        g_pFake->Release();
        g_pFake = nullptr;
        CoUninitialize();
    }

    FakeAdapter& Adapter(size_t n) { return g_pFake->m_Adapters[n]; }
    // Writes the modes of a record's first device as width x height / format number, such as
    // "1280x720/22", so one comparison covers both content and order. nRecord counts the adapters
    // kept, not Direct3D's own numbers.
    std::vector<std::string> Modes(UINT nRecord) const
    {
        std::vector<std::string> modes;
        const DeviceRecord& device = m_pDialog->GetAdapter(nRecord).devices[0];
        for (DWORD i = 0; i < device.dwNumModes; ++i)
            modes.push_back(std::to_string(device.modes[i].Width) + "x" + std::to_string(device.modes[i].Height) +
                            "/" + std::to_string(device.modes[i].Format));
        return modes;
    }

    std::unique_ptr<CSettingsDlg> m_pDialog;
};
} // namespace

// The rows sit at the edges of the choices. Quality 4 appears at 257 MiB but not at 256, and is
// lost when the texture size falls from 8192 to 4096. The desktop resolution is off at 128 MiB and
// on at 200. The format is 23 (16 bits) at 15 MiB and 22 (32 bits) at 16. The mode size does not
// follow memory: 0 MiB still gives 1024x768 in the tenth row.
TEST(HardwareDefaults, FollowTheVendorShaderMemoryAndTextureSize)
{
    const struct
    {
        HardwareFacts facts;
        HardwareDefaults expected;
    } kCases[] = {
        {{0x10DE, 30, 512, 8192}, {4, 1, 1024, 768, 22}},
        {{0x1002, 20, 200, 8192}, {0, 1, 1024, 768, 22}},
        {{0x10DE, 20, 256, 8192}, {0, 1, 1024, 768, 22}},
        {{0x10DE, 20, 257, 8192}, {4, 1, 1024, 768, 22}},
        {{0x10DE, 30, 512, 4096}, {0, 1, 1024, 768, 22}},
        {{0x1002, 20, 100, 8192}, {0, 0, 1024, 768, 22}},
        {{0x1002, 20, 128, 8192}, {0, 0, 1024, 768, 22}},
        {{0x10DE, 14, 512, 8192}, {0, 0, 800, 600, 22}},
        {{0x8086, 30, 4096, 16384}, {0, 0, 800, 600, 22}},
        {{0x10DE, 30, 0, 16384}, {0, 0, 1024, 768, 23}},
        {{0x8086, 30, 15, 16384}, {0, 0, 800, 600, 23}},
        {{0x8086, 30, 16, 16384}, {0, 0, 800, 600, 22}},
    };
    for (const auto& test : kCases)
    {
        const HardwareDefaults d = ChooseHardwareDefaults(test.facts);
        SCOPED_TRACE(std::to_string(test.facts.dwVendorId) + " ps " + std::to_string(test.facts.nPixelShaderVersion) +
                     " " + std::to_string(test.facts.dwVideoMemoryMiB) + " MiB");
        EXPECT_EQ(d.nGraphicsQuality, test.expected.nGraphicsQuality);
        EXPECT_EQ(d.nUseDesktopRes, test.expected.nUseDesktopRes);
        EXPECT_EQ(d.nModeWidth, test.expected.nModeWidth);
        EXPECT_EQ(d.nModeHeight, test.expected.nModeHeight);
        EXPECT_EQ(d.nModeFormat, test.expected.nModeFormat);
    }
}

// Only non-empty pieces between backslashes count, so the doubled ones in the third case still
// give "ABC" as the second. With fewer than two pieces the result is empty.
TEST(HardwareFactsText, SecondPathTokenSkipsEmptyPieces)
{
    EXPECT_EQ(GetSecondPathToken(L"MONITOR\\ABC1234\\{class}\\0001"), L"ABC1234");
    EXPECT_EQ(GetSecondPathToken(L"DISPLAY\\ABC1234\\5&1a2b&0&UID0_0"), L"ABC1234");
    EXPECT_EQ(GetSecondPathToken(L"\\\\MONITOR\\\\ABC"), L"ABC");
    EXPECT_EQ(GetSecondPathToken(L"MONITOR"), L"");
    EXPECT_EQ(GetSecondPathToken(L"MONITOR\\"), L"");
    EXPECT_EQ(GetSecondPathToken(L""), L"");
}

TEST_F(DisplayEnumeration, OffersEachSizeOnceLargestFirstInThirtyTwoBitsOnly)
{
    FakeAdapter& adapter = Adapter(0);
    // Eight modes become four: the 60 and 75 Hz pair merges, 640x400 is too low, 600x800 too
    // narrow, and 1600x1200 is dropped for its 16 bits although it is the largest. Equal widths
    // are ordered by height, so 1280x1024 precedes 1280x720.
    adapter.modes = {FakeMode(1024, 768, D3DFMT_X8R8G8B8, 60), FakeMode(1024, 768, D3DFMT_X8R8G8B8, 75),
                     FakeMode(640, 400, D3DFMT_X8R8G8B8),      FakeMode(1280, 720, D3DFMT_X8R8G8B8),
                     FakeMode(1280, 1024, D3DFMT_X8R8G8B8),    FakeMode(600, 800, D3DFMT_X8R8G8B8),
                     FakeMode(1600, 1200, D3DFMT_R5G6B5),      FakeMode(640, 480, D3DFMT_X8R8G8B8)};
    ASSERT_EQ(m_pDialog->BuildDeviceList(), S_OK);
    ASSERT_EQ(m_pDialog->GetAdapterCount(), 1u);
    EXPECT_EQ(Modes(0), (std::vector<std::string>{"1280x1024/22", "1280x720/22", "1024x768/22", "640x480/22"}));
    const DeviceRecord& device = m_pDialog->GetAdapter(0).devices[0];
    EXPECT_EQ(device.modes[0].dwBehavior, static_cast<DWORD>(D3DCREATE_HARDWARE_VERTEXPROCESSING));
    EXPECT_EQ(device.modes[0].DepthStencilFormat, D3DFMT_D24X8);
    EXPECT_TRUE(device.bWindowed);
    EXPECT_EQ(m_pDialog->GetMonitorCount(), 1u);
    EXPECT_EQ(m_pDialog->GetMonitor(0).hMonitor, PrimaryMonitor());
    EXPECT_STREQ(m_pDialog->GetMonitor(0).strAdapterDescription, "Fake Direct3D Adapter");
    EXPECT_NE(m_pDialog->GetMonitor(0).strName[0], '\0');
}

TEST_F(DisplayEnumeration, SixteenBitModesOnlyWithoutThirtyTwoBitOnes)
{
    // A 32-bit mode holds back the 16-bit ones only if it is itself large enough. The last entry
    // ends up as 320x768, so the list falls back to 16 bits, again largest first.
    Adapter(0).modes = {FakeMode(800, 600, D3DFMT_R5G6B5), FakeMode(1024, 768, D3DFMT_R5G6B5),
                        FakeMode(1024, 768, D3DFMT_X8R8G8B8, 60)};
    Adapter(0).modes.back().Width = 320; // too small: no 32-bit mode counts
    ASSERT_EQ(m_pDialog->BuildDeviceList(), S_OK);
    EXPECT_EQ(Modes(0), (std::vector<std::string>{"1024x768/23", "800x600/23"}));
}

TEST_F(DisplayEnumeration, AdaptersWithoutAUsableModeAreSkippedAndTheOthersKeepTheirNumber)
{
    // Copies rather than references, because the list they come from is replaced below.
    FakeAdapter first = Adapter(0);
    first.modes = {FakeMode(320, 240, D3DFMT_X8R8G8B8)};
    FakeAdapter noDepth = Adapter(0);
    noDepth.depthFormats.clear();
    FakeAdapter usable = Adapter(0);
    usable.desktopMode = FakeMode(1024, 768, D3DFMT_X8R8G8B8);
    g_pFake->m_Adapters = {first, noDepth, usable};
    ASSERT_EQ(m_pDialog->BuildDeviceList(), S_OK);
    ASSERT_EQ(m_pDialog->GetAdapterCount(), 1u);
    // The record's index and the adapter's number differ here: record 0 is Direct3D's adapter 2,
    // and calls to Direct3D need the latter.
    EXPECT_EQ(m_pDialog->GetAdapter(0).nAdapterOrdinal, 2u);
    EXPECT_EQ(m_pDialog->GetAdapter(0).d3ddmDesktop.Width, 1024u);
    EXPECT_EQ(m_pDialog->GetMonitorCount(), 1u);
    const D3DDISPLAYMODE mode = FakeMode(800, 600, D3DFMT_X8R8G8B8);
    EXPECT_EQ(m_pDialog->FindModeIndex(0, mode), 1u);
    // Beyond the records, and for a mode not offered: the first mode.
    EXPECT_EQ(m_pDialog->FindModeIndex(1, mode), 0u);
    EXPECT_EQ(m_pDialog->FindModeIndex(0, FakeMode(1920, 1080, D3DFMT_X8R8G8B8)), 0u);
}

TEST_F(DisplayEnumeration, AStoredMonitorThatIsGoneBecomesTheFirst)
{
    g_pFake->m_Adapters.push_back(Adapter(0));
    // With two monitors only 0 and 1 are valid; 2 is the first number past the end. The same
    // dialog is built four times, so the count of 2 also shows that each build replaces the
    // earlier records instead of adding to them.
    for (int nStored : {7, -1, 2, 1})
    {
        m_pDialog->SetIntSetting("CurMonitor", nStored);
        ASSERT_EQ(m_pDialog->BuildDeviceList(), S_OK);
        EXPECT_EQ(m_pDialog->GetMonitorCount(), 2u);
        // The correction is written back to the setting, not just applied to the current monitor.
        EXPECT_EQ(m_pDialog->GetIntSetting("CurMonitor"), nStored == 1 ? 1 : 0) << nStored;
        EXPECT_EQ(m_pDialog->GetCurrentMonitor(), nStored == 1 ? 1u : 0u) << nStored;
    }
}

TEST_F(DisplayEnumeration, TheRememberedModeIsEachMonitorsOwnStoredMode)
{
    // Both adapters offer the same modes, so a difference in the remembered mode can come only
    // from the settings.
    g_pFake->m_Adapters.push_back(Adapter(0));
    m_pDialog->SetIntSetting("ModeWidth", 800);
    m_pDialog->SetIntSetting("ModeHeight", 600);
    m_pDialog->SetIntSetting("ModeFormat", D3DFMT_X8R8G8B8);
    // The first monitor's keys have no suffix; the second's end in 1. No ModeFormat1 is set, and
    // 640x480 must still be found.
    m_pDialog->SetIntSetting("ModeWidth1", 640);
    m_pDialog->SetIntSetting("ModeHeight1", 480);
    ASSERT_EQ(m_pDialog->BuildDeviceList(), S_OK);
    EXPECT_EQ(m_pDialog->GetAdapter(0).devices[0].dwCurrentMode, 1u); // 1024, 800, 640
    EXPECT_EQ(m_pDialog->GetAdapter(1).devices[0].dwCurrentMode, 2u);
}

TEST_F(DisplayEnumeration, FailsWithoutAUsableAdapterAndReleasesDirect3D)
{
    // The only mode is below the smallest size offered, so the sole adapter is dropped and nothing
    // remains to list.
    Adapter(0).modes = {FakeMode(512, 384, D3DFMT_X8R8G8B8)};
    m_pDialog->SetIntSetting("CurMonitor", 3);
    EXPECT_EQ(m_pDialog->BuildDeviceList(), E_FAIL);
    EXPECT_EQ(m_pDialog->GetAdapterCount(), 0u);
    EXPECT_EQ(m_pDialog->GetMonitorCount(), 0u);
    // Every use of the stored number stays inside the (empty) records.
    EXPECT_EQ(m_pDialog->GetCurrentMonitor(), 0u);
    // Index 0 is also the answer when there are no records, so it does not prove that a mode
    // exists; the adapter count has to be checked first.
    EXPECT_EQ(m_pDialog->FindModeIndex(3, FakeMode(800, 600, D3DFMT_X8R8G8B8)), 0u);
    // The reference count is checked in TearDown.
}

TEST_F(DisplayEnumeration, FailsWithoutDirect3D)
{
    // Replaces the factory from SetUp after the dialog was constructed, so the pointer must be
    // read when the list is built. TearDown restores the real one.
    g_pfnSettingsDirect3DCreate = CreateNothing;
    EXPECT_EQ(m_pDialog->BuildDeviceList(), E_FAIL);
    EXPECT_EQ(m_pDialog->GetMonitorCount(), 0u);
}
