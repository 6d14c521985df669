// The player's defaults by display hardware, for adapters as a Direct3D
// object reports them: vendor, pixel shader version, largest texture width,
// and the video memory the framework found.
#include <gtest/gtest.h>

#include "Fakes/FakeDirect3D9.h"
#include "Scenery/Defaults/HardwareDefaults.h"
#include "Utils/SettingsTree.h"

namespace
{
// Sets up a fake adapter for each table row, reads its identifier and caps back through the
// Direct3D interface, and turns them with a byte count of video memory into hardware facts. Those
// facts fill a settings tree, whose entries are then compared with the row. A second test feeds a
// byte count just under a whole mebibyte to pin down the rounding.
const DWORD kNvidia = 0x10DE;
const DWORD kAti = 0x1002;
const DWORD kIntel = 0x8086;

// One row: the first five fields describe the adapter, the int fields are the values expected in
// the settings tree. pszWhat only labels a failure.
struct Case
{
    const char* pszWhat;
    DWORD dwVendor;
    DWORD dwPixelShader; // D3DPS_VERSION
    DWORD dwMaxTextureWidth;
    DWORD dwVideoMemoryMB;
    int nQuality, nUseDesktopRes, nWidth, nHeight, nFormat;
};
} // namespace

TEST(HardwareDefaults, QualityAndModeFollowVendorShaderMemoryAndTextureWidth)
{
    // Rows come in pairs on either side of a limit, so a changed comparison fails by name: 129 MiB
    // gives quality 3 and 128 gives 2, 65 gives 2 and 64 gives 1. UseDesktopRes is expected to be
    // 1 exactly where the quality is 3 or 4.
    const Case cases[] = {
        {"NVIDIA, 3.0, 512 MiB, 8192", kNvidia, D3DPS_VERSION(3, 0), 8192, 512, 4, 1, 1024, 768, 22},
        {"the same with 4096", kNvidia, D3DPS_VERSION(3, 0), 4096, 512, 3, 1, 1024, 768, 22},
        {"2 GiB, 16384", kNvidia, D3DPS_VERSION(3, 0), 16384, 2048, 4, 1, 1024, 768, 22},
        {"ATI, 2.0, 257 MiB", kAti, D3DPS_VERSION(2, 0), 2048, 257, 3, 1, 1024, 768, 22},
        {"ATI, 2.0, 256 MiB and the largest textures", kAti, D3DPS_VERSION(2, 0), 8192, 256, 3, 1, 1024, 768, 22},
        {"NVIDIA, 2.0, 129 MiB", kNvidia, D3DPS_VERSION(2, 0), 4096, 129, 3, 1, 1024, 768, 22},
        {"NVIDIA, 2.0, 128 MiB", kNvidia, D3DPS_VERSION(2, 0), 4096, 128, 2, 0, 1024, 768, 22},
        {"NVIDIA, 2.0, 65 MiB", kNvidia, D3DPS_VERSION(2, 0), 4096, 65, 2, 0, 1024, 768, 22},
        {"NVIDIA, 2.0, 64 MiB", kNvidia, D3DPS_VERSION(2, 0), 4096, 64, 1, 0, 1024, 768, 22},
        {"NVIDIA, 2.0, 8 MiB: 16 bits", kNvidia, D3DPS_VERSION(2, 0), 2048, 8, 1, 0, 1024, 768, 23},
        {"NVIDIA, no memory known", kNvidia, D3DPS_VERSION(3, 0), 8192, 0, 1, 0, 1024, 768, 23},
        {"another vendor, 2.0, 512 MiB", kIntel, D3DPS_VERSION(2, 0), 8192, 512, 1, 0, 800, 600, 22},
        {"ATI, 1.4, 128 MiB: the other branch", kAti, D3DPS_VERSION(1, 4), 2048, 128, 1, 0, 800, 600, 22},
        {"ATI, 1.4, 64 MiB", kAti, D3DPS_VERSION(1, 4), 2048, 64, 0, 0, 800, 600, 22},
        {"another vendor, 1.1, 512 MiB", kIntel, D3DPS_VERSION(1, 1), 2048, 512, 0, 0, 800, 600, 22},
        {"another vendor, 15 MiB", kIntel, D3DPS_VERSION(2, 0), 2048, 15, 0, 0, 800, 600, 23},
        {"another vendor, 16 MiB", kIntel, D3DPS_VERSION(2, 0), 2048, 16, 0, 0, 800, 600, 22},
        {"no pixel shaders", kNvidia, 0, 2048, 512, 0, 0, 800, 600, 22},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszWhat);
        FakeDirect3D9* pD3D = new FakeDirect3D9();
        FakeAdapter adapter = FakeDirect3D9::DefaultAdapter();
        adapter.identifier.VendorId = c.dwVendor;
        adapter.caps.PixelShaderVersion = c.dwPixelShader;
        adapter.caps.MaxTextureWidth = c.dwMaxTextureWidth;
        // The slot must be filled before the two queries below, which ask for adapter 0.
        pD3D->m_Adapters[0] = adapter;

        D3DADAPTER_IDENTIFIER9 identifier = {};
        D3DCAPS9 caps = {};
        ASSERT_EQ(pD3D->GetAdapterIdentifier(0, 0, &identifier), D3D_OK);
        ASSERT_EQ(pD3D->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), D3D_OK);
        // Both structures are locals already filled in, so the object can go before they are used.
        pD3D->Release();

        SettingsTree settings;
        // Whatever stood there before is replaced.
        settings.GetNode("GraphicsQuality") = SettingsEntry(7);
        // The table counts mebibytes, the call takes bytes. The largest row, 2048, becomes
        // 2147483648, which still fits an unsigned 32-bit value; a row of 4096 would wrap to 0.
        SetHardwareDefaults(settings, MakeHardwareFacts(identifier, caps, c.dwVideoMemoryMB * 1048576u));
        EXPECT_EQ(settings.GetNode("GraphicsQuality").GetInt(), c.nQuality);
        EXPECT_EQ(settings.GetNode("UseDesktopRes").GetInt(), c.nUseDesktopRes);
        EXPECT_EQ(settings.GetNode("ModeWidth").GetInt(), c.nWidth);
        EXPECT_EQ(settings.GetNode("ModeHeight").GetInt(), c.nHeight);
        EXPECT_EQ(settings.GetNode("ModeFormat").GetInt(), c.nFormat);
        // The volumes do not depend on the hardware.
        EXPECT_EQ(settings.GetNode("MusicVolumePercentage").GetInt(), 60);
        EXPECT_EQ(settings.GetNode("SoundsVolumePercentage").GetInt(), 80);
    }
}

TEST(HardwareDefaults, VideoMemoryCountsWholeMebibytes)
{
    D3DADAPTER_IDENTIFIER9 identifier = FakeDirect3D9::DefaultAdapter().identifier;
    identifier.VendorId = kNvidia;
    D3DCAPS9 caps = FakeDirect3D9::DefaultCaps();
    // With this vendor and shader version, 65 MiB would give quality 2 and 64 MiB gives 1, so the
    // quality reveals which way the size was rounded.
    caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    // One byte short of 65 MiB is 64 MiB: the lowest row.
    SettingsTree settings;
    SetHardwareDefaults(settings, MakeHardwareFacts(identifier, caps, 65u * 1048576u - 1u));
    EXPECT_EQ(settings.GetNode("GraphicsQuality").GetInt(), 1);
}
