// What every other test takes for granted about the environment it runs in.
#include <windows.h>
#include <d3d9.h>
#include <gtest/gtest.h>

TEST(Harness, AnsiCodePageIsWesternEuropean)
{
    // Localised texts and the tuning file are 8-bit; the tests expect code page 1252.
    EXPECT_EQ(1252u, GetACP());
}

TEST(Harness, DisplayGivesAHardwareDirect3DDevice)
{
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(nullptr, d3d);
    D3DCAPS9 caps = {};
    EXPECT_EQ(D3D_OK, d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
    EXPECT_GE(d3d->GetAdapterCount(), 1u);
    d3d->Release();
}
