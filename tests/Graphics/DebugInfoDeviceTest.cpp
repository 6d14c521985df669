// The debug overlay's frame on a real device: world-space triangles and lines
// through the camera's transforms, then the queued text in the small font;
// afterwards the lists are empty and the world transform is as it was.
#include <gtest/gtest.h>

#include "FontTestDevice.h"
#include "Graphics/DebugInfo.h"
#include "Graphics/DeviceStateCache.h"

namespace
{

uint32_t Channel(uint32_t pixel, int shift)
{
    return (pixel >> shift) & 0xFF;
}

} // namespace

TEST(DebugInfoDevice, FrameDrawsPrimitivesAndTextThenStartsEmpty)
{
    IDirect3DDevice9* pDevice = FontTestDevice::Get();
    ASSERT_NE(nullptr, pDevice);
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    D3DXMATRIX identity, world;
    D3DXMatrixIdentity(&identity);
    D3DXMatrixScaling(&world, 5.0f, 5.0f, 5.0f);
    // Clip space is world space here, so the points say where the pixels are.
    pCache->SetTransform(D3DTS_VIEW, &identity);
    pCache->SetTransform(D3DTS_PROJECTION, &identity);
    pCache->SetTransform(D3DTS_WORLD, &world);

    CDebugInfo& overlay = *CDebugInfo::Instance();
    ASSERT_NE(nullptr, overlay.GetFont().GetTexture()); // the small font, from the resources
    overlay.AddTriangle(D3DXVECTOR3(-1, 1, 0.5f), D3DXVECTOR3(0, 1, 0.5f), D3DXVECTOR3(-1, -1, 0.5f),
                        D3DXCOLOR(1.0f, 0.0f, 0.0f, 1.0f));
    overlay.AddLine(D3DXVECTOR3(-1, -0.5f, 0.5f), D3DXVECTOR3(1, -0.5f, 0.5f), D3DXCOLOR(0.0f, 1.0f, 0.0f, 1.0f));
    overlay.AddText(400, 20, "Debug", D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f), false);

    FontTestDevice::BeginFrame(D3DCOLOR_XRGB(0, 0, 0));
    overlay.Draw();
    const std::vector<uint32_t> pixels = FontTestDevice::EndFrame();
    ASSERT_FALSE(pixels.empty());
    const UINT w = FontTestDevice::kWidth;

    EXPECT_EQ(0xFF0000u, pixels[40 * w + 40] & 0xFFFFFF); // inside the triangle
    EXPECT_EQ(0u, pixels[40 * w + 300] & 0xFFFFFF); // right of its slanted edge
    uint32_t green = 0; // the line lies on row 150, give or take the rasteriser's rounding
    for (UINT y = 147; y <= 152; ++y)
        green = std::max(green, Channel(pixels[y * w + 500], 8));
    EXPECT_EQ(255u, green);
    uint32_t textInk = 0;
    for (UINT y = 20; y < 32; ++y)
        for (UINT x = 400; x < 440; ++x)
            textInk += FontTestDevice::Brightness(pixels[y * w + x]);
    EXPECT_GT(textInk, 20u * 255u);

    EXPECT_TRUE(overlay.GetTriangles().vertices.empty());
    EXPECT_TRUE(overlay.GetLines().vertices.empty());
    EXPECT_EQ(0u, overlay.GetQueuedText().GetCharacterCount());
    EXPECT_EQ(world, pCache->GetTransform(D3DTS_WORLD));
    D3DMATRIX deviceWorld;
    pDevice->GetTransform(D3DTS_WORLD, &deviceWorld);
    EXPECT_EQ(world, D3DXMATRIX(deviceWorld));
}
