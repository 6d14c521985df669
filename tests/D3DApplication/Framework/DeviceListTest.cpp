// The adapter table built from a fake Direct3D object: which modes an adapter
// offers and in what order, which vertex processing and depth format each
// format gets, and which adapters count at all.
#include <gtest/gtest.h>

#include <vector>

#include "D3DApplication/Framework/AppErrorCodes.h"
#include "TestApplication.h"

namespace
{
// Builds the application's device list from a scripted adapter and compares the resulting table
// with hand-written expectations. The fixture puts a fake Direct3D object into the application; a
// test then edits the fake's modes, caps or depth formats and the application's own minimums.
// These edits must come before BuildDeviceList, which computes the table from them, so the tests
// that loop over desktop modes or caps rebuild for each case. Results are read back from
// m_Adapters, where each device holds its mode rows.
struct ModeRow
{
    DWORD width;
    DWORD height;
    D3DFORMAT format;
};

// Reads just the first dwNumModes entries of device 0, since that count marks the filled part of
// the table. The refresh rate is left out, so two modes that differ only in rate come out as equal
// rows.
std::vector<ModeRow> ModesOf(const AdapterInfo& adapter)
{
    std::vector<ModeRow> rows;
    const DeviceInfo& device = adapter.devices[0];
    for (DWORD i = 0; i < device.dwNumModes; ++i)
        rows.push_back({device.modes[i].Width, device.modes[i].Height, device.modes[i].Format});
    return rows;
}

// EXPECT_EQ on two vectors compares their elements with this operator; it sits in the same
// namespace as the type so that argument-dependent lookup finds it.
bool operator==(const ModeRow& a, const ModeRow& b)
{
    return a.width == b.width && a.height == b.height && a.format == b.format;
}

// GoogleTest picks this up by overload when a comparison fails and prints readable rows instead of
// raw bytes. The format appears as its enum number, for example 22 for D3DFMT_X8R8G8B8.
void PrintTo(const ModeRow& row, std::ostream* os)
{
    *os << row.width << "x" << row.height << " format " << row.format;
}

class DeviceListTest : public ::testing::Test
{
protected:
    void SetUp() override { m_pFake = m_App.UseFakeDirect3D(); }

    // Returns a reference so that tests edit the fake in place. Fetch it again after m_Adapters
    // has been replaced, and do not call it once the list is empty.
    FakeAdapter& Adapter0() { return m_pFake->m_Adapters[0]; }

    TestApplication m_App;
    FakeDirect3D9* m_pFake = nullptr;
};
} // namespace

TEST_F(DeviceListTest, ModesAreSortedBySizeThenSixteenBitFirstAndSmallOnesAreDropped)
{
    // Seven unsorted entries leave four rows: 320x240 and 800x400 are too small, the latter by its
    // height alone, and the 75 Hz entry collapses into the 1024x768 mode already listed.
    Adapter0().modes = {
        FakeMode(1024, 768, D3DFMT_X8R8G8B8), FakeMode(640, 480, D3DFMT_X8R8G8B8),
        FakeMode(1024, 768, D3DFMT_R5G6B5),   FakeMode(1024, 600, D3DFMT_X8R8G8B8),
        FakeMode(800, 400, D3DFMT_X8R8G8B8),  FakeMode(320, 240, D3DFMT_R5G6B5),
        FakeMode(1024, 768, D3DFMT_X8R8G8B8, 75), // the same mode at another rate
    };
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());

    // Width decides first, then height, so 1024x600 precedes 1024x768. At equal size R5G6B5 comes
    // first although its enum number is the higher one, so the tie-break is not a plain ascending
    // sort by format.
    const std::vector<ModeRow> expected = {
        {640, 480, D3DFMT_X8R8G8B8},
        {1024, 600, D3DFMT_X8R8G8B8},
        {1024, 768, D3DFMT_R5G6B5},
        {1024, 768, D3DFMT_X8R8G8B8},
    };
    EXPECT_EQ(expected, ModesOf(m_App.m_Adapters[0]));
    EXPECT_TRUE(m_App.m_bWindowed);
}

TEST_F(DeviceListTest, CurrentModeIsTheDesktopModeOrTheFirst)
{
    struct Case
    {
        D3DDISPLAYMODE desktop;
        // Index into the sorted modes: 0 and 1 are 640 wide, 2 and 3 are 800, 4 and 5 are 1024.
        // 800x600 in X8R8G8B8 is therefore 3, and a desktop mode that is not in the list gives 0.
        DWORD expectedMode;
    };
    // Default modes: 640, 800, 1024 wide, R5G6B5 before X8R8G8B8 at each size.
    const Case cases[] = {
        {FakeMode(800, 600, D3DFMT_X8R8G8B8), 3},
        {FakeMode(1024, 768, D3DFMT_R5G6B5), 4},
        {FakeMode(1280, 1024, D3DFMT_X8R8G8B8), 0}, // not offered
    };
    for (const Case& c : cases)
    {
        // The same application is rebuilt for each case, so a build must replace the earlier
        // choice: the last case expects 0 right after one that gave 4.
        Adapter0().desktopMode = c.desktop;
        ASSERT_EQ(S_OK, m_App.BuildDeviceList());
        EXPECT_EQ(c.expectedMode, m_App.m_Adapters[0].devices[0].dwCurrentMode) << c.desktop.Width;
    }
}

TEST_F(DeviceListTest, VertexProcessingFollowsCapsAndConfirmDevice)
{
    struct Case
    {
        const char* name;
        DWORD devCaps;
        DWORD vertexShaderVersion;
        BOOL hwNeedsShaders;
        // Pairs of vertex processing flag and format that the application is told to turn down.
        std::set<std::pair<DWORD, D3DFORMAT>> refused;
        DWORD expectedX8R8G8B8; // behaviour of the X8R8G8B8 modes, 0: none offered
        DWORD expectedR5G6B5;
    };
    const DWORD HW = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    const DWORD SW = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Hardware processing takes the T&L cap and, while hwNeedsShaders is set, a vertex shader
    // version as well: the third and fourth rows differ only in that flag and give SW and HW. A
    // refusal acts per format, so the fifth row moves R5G6B5 to software and leaves X8R8G8B8 on
    // hardware; with both refused, the R5G6B5 modes disappear.
    const Case cases[] = {
        {"hardware T&L with shaders", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(2, 0), TRUE, {}, HW, HW},
        {"no hardware T&L", 0, D3DVS_VERSION(2, 0), TRUE, {}, SW, SW},
        {"T&L without vertex shaders", D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, TRUE, {}, SW, SW},
        {"T&L without shaders, not needed", D3DDEVCAPS_HWTRANSFORMANDLIGHT, 0, FALSE, {}, HW, HW},
        {"hardware refused for one format", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(2, 0), TRUE,
         {{HW, D3DFMT_R5G6B5}}, HW, SW},
        {"both refused for one format", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(2, 0), TRUE,
         {{HW, D3DFMT_R5G6B5}, {SW, D3DFMT_R5G6B5}}, HW, 0},
    };
    for (const Case& c : cases)
    {
        // All four inputs are written on each pass because the cases share one fake and one
        // application; an input left out would carry over from the row before.
        Adapter0().caps.DevCaps = c.devCaps;
        Adapter0().caps.VertexShaderVersion = c.vertexShaderVersion;
        m_App.m_bHwVertexProcessingNeedsShaders = c.hwNeedsShaders;
        m_App.m_RefusedBehavior = c.refused;
        ASSERT_EQ(S_OK, m_App.BuildDeviceList()) << c.name;

        // Zero is neither of the two flags, so a format that has no modes left keeps it and
        // matches the "none offered" expectation.
        DWORD behaviorX8 = 0, behaviorR5 = 0;
        const DeviceInfo& device = m_App.m_Adapters[0].devices[0];
        for (DWORD i = 0; i < device.dwNumModes; ++i)
        {
            // Selects the variable for this mode's format. Later modes overwrite earlier ones, so
            // the value compared is that of the largest size.
            DWORD& behavior = device.modes[i].Format == D3DFMT_X8R8G8B8 ? behaviorX8 : behaviorR5;
            behavior = device.modes[i].dwBehavior;
        }
        EXPECT_EQ(c.expectedX8R8G8B8, behaviorX8) << c.name;
        EXPECT_EQ(c.expectedR5G6B5, behaviorR5) << c.name;
    }
}

TEST_F(DeviceListTest, DepthFormatChainFollowsMinimumBits)
{
    struct Case
    {
        DWORD minDepth;
        DWORD minStencil;
        // A set has no order of preference, so the order in which a row lists its formats does not
        // matter; the choice comes from the lookup.
        std::set<D3DFORMAT> available;
        bool expectedFound;
        D3DFORMAT expected;
    };
    const std::set<D3DFORMAT> all = {D3DFMT_D32, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D24X4S4, D3DFMT_D16, D3DFMT_D15S1};
    // With everything available D32 wins, and D24S8 is accepted even when no stencil is asked for.
    // One stencil bit rules out D32 and D24X8; D24X4S4 meets a minimum of 4 but not of 8. D15S1
    // passes only once the depth minimum drops to 15.
    const Case cases[] = {
        {16, 0, all, true, D3DFMT_D32},
        {16, 0, {D3DFMT_D16, D3DFMT_D24X8}, true, D3DFMT_D24X8},
        {16, 0, {D3DFMT_D16, D3DFMT_D24S8}, true, D3DFMT_D24S8},
        {16, 0, {D3DFMT_D16}, true, D3DFMT_D16},
        {16, 0, {D3DFMT_D15S1}, false, D3DFMT_UNKNOWN}, // 15 bits are too few
        {16, 1, all, true, D3DFMT_D24S8},               // stencil wanted
        {16, 4, {D3DFMT_D24X4S4, D3DFMT_D16}, true, D3DFMT_D24X4S4},
        {16, 8, {D3DFMT_D24X4S4, D3DFMT_D16}, false, D3DFMT_UNKNOWN},
        {24, 0, {D3DFMT_D16}, false, D3DFMT_UNKNOWN},
        {32, 0, {D3DFMT_D24X8, D3DFMT_D32}, true, D3DFMT_D32},
        {15, 1, {D3DFMT_D15S1}, true, D3DFMT_D15S1},
    };
    for (const Case& c : cases)
    {
        // The lookup is called directly, with no device list built first, so only the available
        // formats and the two minimums vary.
        Adapter0().depthFormats = c.available;
        m_App.m_dwMinDepthBits = c.minDepth;
        m_App.m_dwMinStencilBits = c.minStencil;
        D3DFORMAT found = D3DFMT_UNKNOWN;
        EXPECT_EQ(c.expectedFound, m_App.FindDepthStencilFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &found))
            << c.minDepth << "/" << c.minStencil;
        EXPECT_EQ(c.expected, found) << c.minDepth << "/" << c.minStencil;
    }
}

TEST_F(DeviceListTest, DepthFormatMustMatchTheAdapterFormat)
{
    Adapter0().depthFormats = {D3DFMT_D24X8, D3DFMT_D16};
    // D24X8 exists on the adapter but is refused together with R5G6B5, so those modes must move on
    // to D16 instead of being dropped.
    Adapter0().refusedDepthMatches = {{D3DFMT_R5G6B5, D3DFMT_D24X8}};
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    const DeviceInfo& device = m_App.m_Adapters[0].devices[0];
    // An empty list would let the loop below pass without checking a single mode.
    ASSERT_GT(device.dwNumModes, 0u);
    for (DWORD i = 0; i < device.dwNumModes; ++i)
    {
        const ModeInfo& mode = device.modes[i];
        EXPECT_EQ(mode.Format == D3DFMT_R5G6B5 ? D3DFMT_D16 : D3DFMT_D24X8, mode.DepthStencilFormat);
    }
}

TEST_F(DeviceListTest, WithoutDepthBufferNoDepthFormatIsNeeded)
{
    Adapter0().depthFormats.clear();
    m_App.m_bUseDepthBuffer = FALSE;
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    // Three sizes in two formats: no mode is lost although the adapter has no depth format at all.
    EXPECT_EQ(6u, m_App.m_Adapters[0].devices[0].dwNumModes);
    EXPECT_EQ(D3DFMT_UNKNOWN, m_App.m_Adapters[0].devices[0].modes[0].DepthStencilFormat);
}

TEST_F(DeviceListTest, AdaptersWithoutUsableDeviceKeepTheirEntry)
{
    FakeAdapter noDepth = FakeDirect3D9::DefaultAdapter();
    noDepth.depthFormats.clear();
    FakeAdapter tinyModes = FakeDirect3D9::DefaultAdapter();
    // 640x400 is wide enough, since 640x480 is accepted elsewhere, but its height rules it out.
    tinyModes.modes = {FakeMode(320, 240, D3DFMT_X8R8G8B8), FakeMode(640, 400, D3DFMT_R5G6B5)};
    FakeAdapter oldShaders = FakeDirect3D9::DefaultAdapter();
    oldShaders.caps.PixelShaderVersion = D3DPS_VERSION(1, 4);
    FakeAdapter good = FakeDirect3D9::DefaultAdapter();
    // Replaces the default adapter. The first three each miss a different requirement, and the
    // position here is the index checked below.
    m_pFake->m_Adapters = {noDepth, tinyModes, oldShaders, good};
    // A small plain number, not a D3DPS_VERSION value, whose high word is 0xFFFF: version 1.4 must
    // fail against it.
    m_App.m_dwMinPixelShaderVersion = 20;

    // One usable adapter is enough for success.
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    ASSERT_EQ(4u, m_App.m_dwNumAdapters);
    EXPECT_EQ(0u, m_App.m_Adapters[0].dwNumDevices);
    EXPECT_EQ(0u, m_App.m_Adapters[1].dwNumDevices);
    EXPECT_EQ(0u, m_App.m_Adapters[2].dwNumDevices);
    EXPECT_EQ(1u, m_App.m_Adapters[3].dwNumDevices);
    EXPECT_FALSE(m_App.m_Adapters[0].devices[0].bCanDoWindowed);
    EXPECT_TRUE(m_App.m_Adapters[3].devices[0].bCanDoWindowed);
}

TEST_F(DeviceListTest, NoUsableAdapterIsReported)
{
    Adapter0().caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    m_App.m_dwMinPixelShaderVersion = 30;
    EXPECT_EQ(kAppErrorNoCompatibleDevices, m_App.BuildDeviceList());

    m_pFake->m_Adapters.clear();
    EXPECT_EQ(kAppErrorNoCompatibleDevices, m_App.BuildDeviceList());
}

TEST_F(DeviceListTest, WindowedNeedsTheDesktopFormatConfirmed)
{
    // A desktop format the device cannot display: full-screen modes only.
    Adapter0().desktopMode = FakeMode(800, 600, D3DFMT_A8R8G8B8);
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    EXPECT_FALSE(m_App.m_Adapters[0].devices[0].bCanDoWindowed);
    EXPECT_EQ(6u, m_App.m_Adapters[0].devices[0].dwNumModes);
}

TEST_F(DeviceListTest, TablesHoldManyModesWithoutOverflow)
{
    Adapter0().modes.clear();
    // 200 widths from 640 to 2232 in two formats make 400 candidates, enough to fill the table up
    // to kMaxCandidateModes.
    for (UINT width = 640; width < 640 + 200 * 8; width += 8)
        for (D3DFORMAT format : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
            Adapter0().modes.push_back(FakeMode(width, 480, format));
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    const DeviceInfo& device = m_App.m_Adapters[0].devices[0];
    EXPECT_EQ(static_cast<DWORD>(kMaxCandidateModes), device.dwNumModes);
    // The order by width must also hold in a table that was filled to its limit.
    for (DWORD i = 1; i < device.dwNumModes; ++i)
        EXPECT_LE(device.modes[i - 1].Width, device.modes[i].Width);
}

TEST_F(DeviceListTest, FindModeIndexMatchesSizeAndFormat)
{
    ASSERT_EQ(S_OK, m_App.BuildDeviceList());
    EXPECT_EQ(0u, m_App.FindModeIndex(0, 640, 480, 0, D3DFMT_R5G6B5));
    EXPECT_EQ(5u, m_App.FindModeIndex(0, 1024, 768, 60, D3DFMT_X8R8G8B8));
    // A size that is not offered gives 0, the same value as a real match on the first mode, so the
    // result alone does not tell a caller whether the mode was found.
    EXPECT_EQ(0u, m_App.FindModeIndex(0, 1280, 1024, 60, D3DFMT_X8R8G8B8));
    EXPECT_EQ(0u, m_App.FindModeIndex(7, 640, 480, 0, D3DFMT_R5G6B5));
}
