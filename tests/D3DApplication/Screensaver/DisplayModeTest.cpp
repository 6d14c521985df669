// Device decisions of the screensaver application on a fake Direct3D:
// each adapter's display mode from its own or the plain settings, the
// wallpaper's desktop mode, texture filtering by the card's caps and the
// user's setting, and the default render states.
#include <gtest/gtest.h>

#include <string>

#include "Effects/Map.h"
#include "Fakes/FakeDirect3D9.h"
#include "Fakes/FakeDirect3DDevice9.h"
#include "Graphics/DeviceStateCache.h"
#include "TestScreensaverApp.h"
#include "Utils/Log.h"

namespace
{
// Each test builds a fresh TestScreensaverApp per table row, plants settings or caps in it, calls
// one decision method and compares the outcome with the row. The mode tests hand the app a fake
// Direct3D through m_pD3D and must enumerate with BuildDeviceList before a mode can be selected.
// The filter tests skip the enumeration and read the result back from the shared
// CDeviceStateCache, which their fixture points at a fake device. Borrowed pointers are taken back
// before the fake behind them is released.
struct SettingValue
{
    const char* pszName;
    int nValue;
};

// One row: the settings planted, the adapter asked, and the mode and log line expected. The log
// line can name the mode asked for instead of the one chosen, so in the fallback rows it differs
// from width, height and format.
struct ModeCase
{
    const char* pszName;
    const char* pszCommandLine;
    std::vector<SettingValue> settings;
    DWORD dwAdapter;
    UINT width, height;
    D3DFORMAT format;
    const char* pszLogLine;
};

// Two cards like the fake's default: desktop 800 x 600, modes 640 x 480 to
// 1024 x 768 in 16 and 32 bits.
TEST(DisplayModeTest, EachAdapterTakesItsOwnSettingThenThePlainOne)
{
    // ModeFormat holds D3DFORMAT numbers: 22 is D3DFMT_X8R8G8B8 and 23 is D3DFMT_R5G6B5. In the
    // second row adapter 0 has neither its own nor a plain setting, so 0x0 with an unknown format
    // is asked for and the first mode, 640 x 480 in 16 bits, is taken.
    const ModeCase cases[] = {
        {"own setting of adapter 1", "", {{"ModeWidth1", 1024}, {"ModeHeight1", 768}, {"ModeFormat1", 22}}, 1, 1024,
         768, D3DFMT_X8R8G8B8, "Setting video mode: 1024x768xD3DFMT_X8R8G8B8\n"},
        {"adapter 0 has none: the first mode", "", {{"ModeWidth1", 1024}, {"ModeHeight1", 768}, {"ModeFormat1", 22}},
         0, 640, 480, D3DFMT_R5G6B5, "Setting video mode: 0x0xD3DFMT_UNKNOWN\n"},
        {"plain setting", "", {{"ModeWidth", 640}, {"ModeHeight", 480}, {"ModeFormat", 23}}, 1, 640, 480,
         D3DFMT_R5G6B5, "Setting video mode: 640x480xD3DFMT_R5G6B5\n"},
        {"desktop", "", {{"UseDesktopRes", 1}, {"ModeWidth", 640}, {"ModeHeight", 480}, {"ModeFormat", 23}}, 0, 800,
         600, D3DFMT_X8R8G8B8, "Setting desktop resolution: 800x600xD3DFMT_X8R8G8B8\n"},
        {"wallpaper: always the desktop", "/w", {{"ModeWidth", 640}, {"ModeHeight", 480}, {"ModeFormat", 23}}, 0, 800,
         600, D3DFMT_X8R8G8B8, "Setting video mode: 800x600xD3DFMT_X8R8G8B8\n"},
        {"a mode the card lacks: the first one", "", {{"ModeWidth", 1600}, {"ModeHeight", 1200}, {"ModeFormat", 22}},
         0, 640, 480, D3DFMT_R5G6B5, "Setting video mode: 1600x1200xD3DFMT_X8R8G8B8\n"},
    };
    for (const ModeCase& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestScreensaverApp app(c.pszCommandLine);
        FakeDirect3D9* pFake = new FakeDirect3D9();
        // A second card beside the default one, so that the rows asking for adapter 1 have an
        // entry to index.
        pFake->m_Adapters.push_back(FakeDirect3D9::DefaultAdapter());
        app.m_pD3D = pFake;
        ASSERT_EQ(app.BuildDeviceList(), S_OK);
        for (const SettingValue& setting : c.settings)
            app.m_Settings.GetNode(setting.pszName) = SettingsEntry(setting.nValue);

        // The log is global and keeps growing from row to row. Only the text after this mark is
        // searched, so a line logged by an earlier row cannot satisfy this one.
        const size_t mark = g_Log.GetText().size();
        app.SelectDisplayModes(c.dwAdapter);
        const DeviceInfo& device = app.m_Adapters[c.dwAdapter].devices[0];
        // dwCurrentMode is an index into modes. The test compares the mode behind it, so the rows
        // do not depend on the position of a mode in the list.
        const ModeInfo& mode = device.modes[device.dwCurrentMode];
        EXPECT_EQ(mode.Width, c.width);
        EXPECT_EQ(mode.Height, c.height);
        EXPECT_EQ(mode.Format, c.format);
        EXPECT_NE(g_Log.GetText().substr(mark).find(c.pszLogLine), std::string::npos) << g_Log.GetText().substr(mark);
        // The app lives until the end of the loop body, past the Release below, so it must not
        // keep the pointer.
        app.m_pD3D = nullptr;
        pFake->Release();
    }
}

TEST(DisplayModeTest, WallpaperIsAlwaysWindowed)
{
    for (const char* pszCommandLine : {"", "/w"})
    {
        TestScreensaverApp app(pszCommandLine);
        FakeDirect3D9* pFake = new FakeDirect3D9();
        app.m_pD3D = pFake;
        ASSERT_EQ(app.BuildDeviceList(), S_OK);
        app.OneTimeSceneInit();
        // Both flags are reduced to true or false before the comparison, because any nonzero value
        // counts as set. As this is an equality, a run outside wallpaper mode must also come out
        // not windowed.
        EXPECT_EQ(app.m_bWindowed != FALSE, app.m_bWallpaperMode != 0) << pszCommandLine;
        app.m_pD3D = nullptr;
        pFake->Release();
    }
}

// The cache is a single instance shared by the whole test program, so each test attaches its own
// fake device and detaches it again.
class TextureFilteringTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pDevice = new FakeDirect3DDevice9();
        m_pCache = CDeviceStateCache::Instance();
        m_pCache->SetDevice(m_pDevice);
    }
    void TearDown() override
    {
        // The cache lets go of the device before the reference is dropped, so it is not left
        // holding a released one.
        m_pCache->SetDevice(nullptr);
        m_pDevice->Release();
    }

    FakeDirect3DDevice9* m_pDevice = nullptr;
    CDeviceStateCache* m_pCache = nullptr;
};

TEST_F(TextureFilteringTest, FiltersFollowTheCapsTheSettingAndTheCard)
{
    const DWORD kAll = D3DPTFILTERCAPS_MAGFANISOTROPIC | D3DPTFILTERCAPS_MINFANISOTROPIC | D3DPTFILTERCAPS_MAGFLINEAR |
                       D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT |
                       D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MIPFPOINT;
    // A marker that is no Direct3D filter value: a state that still holds it afterwards was not
    // written.
    const DWORD kUnchanged = 0xABCD;
    // magMin serves both the magnification and the minification filter, since each row offers the
    // same caps for both. The third row differs from the first only in the device id, and that
    // alone turns linear mips into point mips.
    const struct
    {
        const char* pszName;
        DWORD filterCaps;
        DWORD textureCaps;
        int disableAnisotropic;
        DWORD deviceId;
        DWORD magMin;
        DWORD mip;
    } cases[] = {
        {"everything", kAll, D3DPTEXTURECAPS_MIPMAP, 0, 0x06CD, D3DTEXF_ANISOTROPIC, D3DTEXF_LINEAR},
        {"anisotropic switched off", kAll, D3DPTEXTURECAPS_MIPMAP, 1, 0x06CD, D3DTEXF_LINEAR, D3DTEXF_LINEAR},
        {"a card that gets point mips", kAll, D3DPTEXTURECAPS_MIPMAP, 0, 0x0028, D3DTEXF_ANISOTROPIC, D3DTEXF_POINT},
        {"point only", D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MIPFPOINT,
         D3DPTEXTURECAPS_MIPMAP, 0, 0x06CD, D3DTEXF_POINT, D3DTEXF_POINT},
        {"no mip maps", kAll, 0, 0, 0x06CD, D3DTEXF_ANISOTROPIC, kUnchanged},
        {"no filter caps", 0, D3DPTEXTURECAPS_MIPMAP, 0, 0x06CD, kUnchanged, kUnchanged},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        TestScreensaverApp app;
        app.m_d3dCaps.TextureFilterCaps = c.filterCaps;
        app.m_d3dCaps.TextureCaps = c.textureCaps;
        app.m_Adapters[0].d3dAdapterIdentifier.DeviceId = c.deviceId;
        app.m_Settings.GetNode("DisableAnisotropicFiltering") = SettingsEntry(c.disableAnisotropic);
        // The fraction shows that the number is cut off, not rounded: 7.9 must give 7 levels
        // below, not 8.
        app.m_Tuning.GetLeaf("MipMapNumber").GetFirstValue().m_fValue = 7.9f;
        // The cache outlives the row, so the marker is written to all eight stages again.
        // Otherwise the filters of the previous row could pass for this row's result.
        for (DWORD stage = 0; stage < 8; ++stage)
        {
            for (D3DSAMPLERSTATETYPE state : {D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER})
                m_pCache->SetSamplerState(stage, state, kUnchanged);
        }

        app.ApplyTextureFiltering();
        for (DWORD stage = 0; stage < 8; ++stage)
        {
            EXPECT_EQ(m_pCache->GetSamplerState(stage, D3DSAMP_MAGFILTER), c.magMin) << stage;
            EXPECT_EQ(m_pCache->GetSamplerState(stage, D3DSAMP_MINFILTER), c.magMin) << stage;
            EXPECT_EQ(m_pCache->GetSamplerState(stage, D3DSAMP_MIPFILTER), c.mip) << stage;
        }
        // These states and the mip levels are expected alike in every row, even without filter
        // caps or mip maps.
        EXPECT_EQ(m_pCache->GetRenderState(D3DRS_ALPHAFUNC), static_cast<DWORD>(D3DCMP_GREATER));
        EXPECT_EQ(m_pCache->GetRenderState(D3DRS_DITHERENABLE), static_cast<DWORD>(FALSE));
        EXPECT_EQ(m_pCache->GetRenderState(D3DRS_RANGEFOGENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(Map::s_nDiffuseMipLevels, 7);
        EXPECT_EQ(Map::s_nAlphaMipLevels, 7);
    }
}
} // namespace
