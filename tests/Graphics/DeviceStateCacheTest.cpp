#include <gtest/gtest.h>

#include "FakeDeviceTest.h"
#include "Graphics/DeviceStateDefaults.h"
#include "Graphics/TextureMemory.h"

namespace
{

class DeviceStateCacheTest : public FakeDeviceTest
{
protected:
    size_t RenderStateCalls(D3DRENDERSTATETYPE state) const
    {
        size_t count = 0;
        for (const FakeCall& call : m_pDevice->CallsTo("SetRenderState"))
            if (call.args[0] == static_cast<uint64_t>(state))
                ++count;
        return count;
    }
    DWORD DeviceRenderState(D3DRENDERSTATETYPE state) const { return m_pDevice->m_RenderStates.at(state); }
};

TEST_F(DeviceStateCacheTest, EqualValuesMakeNoDeviceCallAtAnyLevel)
{
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW); // the default
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ZENABLE, TRUE);
    m_pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pCache->SetTextureStageState(3, D3DTSS_TEXCOORDINDEX, 3);
    m_pCache->SetSamplerState(2, D3DSAMP_MAXANISOTROPY, 1);
    m_pCache->PopStates();
    EXPECT_TRUE(m_pDevice->Calls().empty());
}

TEST_F(DeviceStateCacheTest, LevelRecordsFirstOldValueOnceAndPopRestoresIt)
{
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pDevice->ClearCalls();
    m_pCache->PopStates();
    ASSERT_EQ(1u, RenderStateCalls(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(static_cast<DWORD>(FALSE), DeviceRenderState(D3DRS_ALPHABLENDENABLE));
    EXPECT_EQ(static_cast<DWORD>(FALSE), m_pCache->GetRenderState(D3DRS_ALPHABLENDENABLE));
}

TEST_F(DeviceStateCacheTest, StateSetBackInsideLevelNeedsNoRestore)
{
    m_pCache->PushStates();
    m_pCache->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_pCache->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
    m_pDevice->ClearCalls();
    m_pCache->PopStates();
    EXPECT_TRUE(m_pDevice->Calls().empty());
}

TEST_F(DeviceStateCacheTest, NestedLevelsRestoreInOrderAndBaseLevelStays)
{
    m_pCache->SetRenderState(D3DRS_FOGENABLE, TRUE); // base level: never undone
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
    m_pCache->PopStates();
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_NONE), DeviceRenderState(D3DRS_CULLMODE));
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_ADD), m_pDevice->m_TextureStageStates.at((1ull << 32) | D3DTSS_COLOROP));
    m_pCache->PopStates();
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), DeviceRenderState(D3DRS_CULLMODE));
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), m_pDevice->m_TextureStageStates.at((1ull << 32) | D3DTSS_COLOROP));
    EXPECT_EQ(static_cast<DWORD>(TRUE), m_pCache->GetRenderState(D3DRS_FOGENABLE));
}

// Every value is one a state can hold: states whose default is all ones
// come back like any other, and only the driver's own start value cannot.
struct PopCase
{
    const char* name;
    D3DRENDERSTATETYPE state;
    DWORD levelValue;
    bool restored;
};

class PopRestoreTest : public DeviceStateCacheTest, public ::testing::WithParamInterface<PopCase>
{
};

TEST_P(PopRestoreTest, PopPutsTheOldValueBackUnlessTheDriverChoseIt)
{
    const PopCase& c = GetParam();
    const bool bKnownBefore = m_pCache->IsRenderStateKnown(c.state);
    const DWORD before = m_pCache->GetRenderState(c.state);
    m_pCache->PushStates();
    m_pCache->SetRenderState(c.state, c.levelValue);
    m_pDevice->ClearCalls();
    m_pCache->PopStates();
    if (c.restored)
    {
        EXPECT_TRUE(bKnownBefore);
        EXPECT_EQ(1u, RenderStateCalls(c.state));
        EXPECT_EQ(before, DeviceRenderState(c.state));
        EXPECT_EQ(before, m_pCache->GetRenderState(c.state));
    }
    else
    {
        EXPECT_FALSE(bKnownBefore);
        EXPECT_EQ(0u, RenderStateCalls(c.state));
        EXPECT_EQ(c.levelValue, m_pCache->GetRenderState(c.state));
        EXPECT_TRUE(m_pCache->IsRenderStateKnown(c.state));
    }
}

const PopCase kPopCases[] = {
    {"TextureFactor", D3DRS_TEXTUREFACTOR, 0x80000000, true},
    {"StencilMask", D3DRS_STENCILMASK, 0x000000FF, true},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, 0, true},
    {"MultisampleMask", D3DRS_MULTISAMPLEMASK, 0x00000001, true},
    {"BlendFactor", D3DRS_BLENDFACTOR, 0x40404040, true},
    {"CullMode", D3DRS_CULLMODE, D3DCULL_NONE, true},
    // 64.0f; the start value was the driver's own, so the level's stays.
    {"PointSizeMax", D3DRS_POINTSIZE_MAX, 0x42800000, false},
};
INSTANTIATE_TEST_SUITE_P(States, PopRestoreTest, ::testing::ValuesIn(kPopCases),
                         [](const ::testing::TestParamInfo<PopCase>& info) { return info.param.name; });

TEST_F(DeviceStateCacheTest, AnUnknownStartValueNeverHidesACall)
{
    // All ones is a value a caller may set; while the cache does not know
    // the driver's value, even that reaches the device.
    m_pCache->SetRenderState(D3DRS_POINTSIZE_MAX, 0xFFFFFFFF);
    EXPECT_EQ(1u, RenderStateCalls(D3DRS_POINTSIZE_MAX));
    m_pCache->SetRenderState(D3DRS_POINTSIZE_MAX, 0xFFFFFFFF);
    EXPECT_EQ(1u, RenderStateCalls(D3DRS_POINTSIZE_MAX));
}

TEST_F(DeviceStateCacheTest, DeepAndUnbalancedNestingStaysInBounds)
{
    for (int i = 0; i < 15; ++i)
        m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (int i = 0; i < 15; ++i)
        m_pCache->PopStates();
    EXPECT_EQ(0, m_pCache->GetLevel());
    EXPECT_EQ(static_cast<DWORD>(TRUE), DeviceRenderState(D3DRS_ZWRITEENABLE));
    m_pCache->PopStates(); // one too many
    EXPECT_EQ(0, m_pCache->GetLevel());
}

TEST_F(DeviceStateCacheTest, UnshadowedNumbersGoStraightToTheDevice)
{
    // Vertex-texture sampler 257 is a valid device number outside the shadow.
    m_pCache->SetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_pCache->SetSamplerState(D3DVERTEXTEXTURESAMPLER1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    EXPECT_EQ(2u, m_pDevice->CountCalls("SetSamplerState"));
}

// States the player does not set itself also go back to their defaults
// when the device does: otherwise an old shadow hides a needed call.
struct ResetCase
{
    const char* name;
    D3DRENDERSTATETYPE state;
    DWORD changedValue;
};

class ShadowAfterResetTest : public DeviceStateCacheTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(ShadowAfterResetTest, SettingTheOldValueAgainReachesTheDevice)
{
    const ResetCase& c = GetParam();
    m_pCache->SetRenderState(c.state, c.changedValue);
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    m_pDevice->ClearCalls();
    m_pCache->SetRenderState(c.state, c.changedValue);
    EXPECT_EQ(1u, RenderStateCalls(c.state));
}

const ResetCase kResetCases[] = {
    {"FogEnable", D3DRS_FOGENABLE, TRUE},
    {"ScissorTest", D3DRS_SCISSORTESTENABLE, TRUE},
    {"SeparateAlphaBlend", D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
    {"SrgbWrite", D3DRS_SRGBWRITEENABLE, TRUE},
    {"BlendFactor", D3DRS_BLENDFACTOR, 0x80808080},
    {"ColorWrite1", D3DRS_COLORWRITEENABLE1, 0},
    {"Wrap8", D3DRS_WRAP8, D3DWRAPCOORD_0},
    {"SlopeScaleDepthBias", D3DRS_SLOPESCALEDEPTHBIAS, 0x3F800000},
    // 64.0f: the documented default, which not every driver starts with.
    {"PointSizeMax", D3DRS_POINTSIZE_MAX, 0x42800000},
};
INSTANTIATE_TEST_SUITE_P(States, ShadowAfterResetTest, ::testing::ValuesIn(kResetCases),
                         [](const ::testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

TEST_F(DeviceStateCacheTest, ResetAlsoRestoresTheConstantStageState)
{
    m_pCache->SetTextureStageState(2, D3DTSS_CONSTANT, 0xFF00FF00);
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    m_pDevice->ClearCalls();
    m_pCache->SetTextureStageState(2, D3DTSS_CONSTANT, 0xFF00FF00);
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetTextureStageState"));
    EXPECT_EQ(2u, m_pCache->GetTextureStageState(2, D3DTSS_TEXCOORDINDEX));
}

TEST_F(DeviceStateCacheTest, TransformsAreAlwaysSetAndOddTypesShareOneScratchMatrix)
{
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    m_pCache->SetTransform(D3DTS_WORLD, &world);
    m_pCache->SetTransform(D3DTS_WORLD, &world);
    EXPECT_EQ(2u, m_pDevice->CountCalls("SetTransform"));
    EXPECT_EQ(world, m_pCache->GetTransform(D3DTS_WORLD));
    EXPECT_EQ(&m_pCache->GetTransform(D3DTS_WORLDMATRIX(5)), &m_pCache->GetTransform(D3DTS_WORLDMATRIX(200)));
    EXPECT_NE(&m_pCache->GetTransform(D3DTS_WORLD), &m_pCache->GetTransform(D3DTS_WORLD1));
    EXPECT_NE(&m_pCache->GetTransform(D3DTS_TEXTURE7), &m_pCache->GetTransform(D3DTS_WORLDMATRIX(200)));
}

// The benchmark's figures: every call that reached the device is counted as
// passed (restores of a pop and unshadowed numbers too), every equal value as
// filtered, and nothing else.
TEST_F(DeviceStateCacheTest, CountersMatchTheCallsTheDeviceSaw)
{
    const uint64_t nPassedBefore = m_pCache->m_nPassedStateCalls;
    const uint64_t nFilteredBefore = m_pCache->m_nFilteredStateCalls;
    m_pDevice->ClearCalls();
    D3DXMATRIX world;
    D3DXMatrixIdentity(&world);
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);  // the default: filtered
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); // passed
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE); // filtered
    m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
    m_pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    m_pCache->SetSamplerState(257, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR); // unshadowed: passed
    m_pCache->SetTransform(D3DTS_WORLD, &world);
    m_pCache->PopStates(); // three restores
    const uint64_t nDeviceCalls = m_pDevice->CountCalls("SetRenderState") +
                                  m_pDevice->CountCalls("SetTextureStageState") +
                                  m_pDevice->CountCalls("SetSamplerState") + m_pDevice->CountCalls("SetTransform");
    EXPECT_EQ(8u, nDeviceCalls); // five sets, three restores
    EXPECT_EQ(nDeviceCalls, m_pCache->m_nPassedStateCalls - nPassedBefore);
    EXPECT_EQ(4u, m_pCache->m_nFilteredStateCalls - nFilteredBefore);
}

// A loop of drawing steps that push, set the same states and pop: inside a
// deferred span only the first step's values and, at the end, the restores
// reach the device, and the device holds at every draw what the shadow says.
TEST_F(DeviceStateCacheTest, DeferredRestoresReachTheDeviceOnlyWhereTheyDiffer)
{
    auto drawStep = [this](DWORD dwCull, DWORD dwMagFilter) {
        m_pCache->PushStates();
        m_pCache->SetRenderState(D3DRS_CULLMODE, dwCull);
        m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_pCache->SetSamplerState(0, D3DSAMP_MAGFILTER, dwMagFilter);
        m_pCache->FlushRestores(); // the draw comes next
        // What the draw sees: the device agrees with the shadow.
        EXPECT_EQ(dwCull, DeviceRenderState(D3DRS_CULLMODE));
        EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE),
                  m_pDevice->m_TextureStageStates.at((1ull << 32) | D3DTSS_COLOROP));
        EXPECT_EQ(dwMagFilter, m_pDevice->m_SamplerStates.at(D3DSAMP_MAGFILTER));
        m_pCache->PopStates();
    };
    m_pCache->BeginDeferredRestores();
    drawStep(D3DCULL_NONE, D3DTEXF_LINEAR);
    m_pDevice->ClearCalls();
    drawStep(D3DCULL_NONE, D3DTEXF_LINEAR); // the same values: nothing to do
    EXPECT_TRUE(m_pDevice->Calls().empty());
    drawStep(D3DCULL_NONE, D3DTEXF_POINT); // the default, waiting as a restore
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetSamplerState"));
    m_pDevice->ClearCalls();
    drawStep(D3DCULL_CW, D3DTEXF_LINEAR);
    EXPECT_EQ(1u, RenderStateCalls(D3DRS_CULLMODE));
    EXPECT_EQ(1u, m_pDevice->CountCalls("SetSamplerState"));
    EXPECT_EQ(0u, m_pDevice->CountCalls("SetTextureStageState"));
    // The shadow is back at once; the device at the span's end.
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), m_pCache->GetRenderState(D3DRS_CULLMODE));
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CW), DeviceRenderState(D3DRS_CULLMODE));
    m_pDevice->ClearCalls();
    m_pCache->EndDeferredRestores();
    EXPECT_EQ(3u, m_pDevice->Calls().size());
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), DeviceRenderState(D3DRS_CULLMODE));
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE), m_pDevice->m_TextureStageStates.at((1ull << 32) | D3DTSS_COLOROP));
    EXPECT_EQ(static_cast<DWORD>(D3DTEXF_POINT), m_pDevice->m_SamplerStates.at(D3DSAMP_MAGFILTER));
    // Outside the span a pop restores at once again.
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    m_pCache->PopStates();
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), DeviceRenderState(D3DRS_CULLMODE));
}

// Spans nest (only the outermost end flushes), a base-level set of the
// waiting value settles it, the counters keep matching the device's calls,
// and a device reset drops whatever waited.
TEST_F(DeviceStateCacheTest, DeferredRestoresNestSettleCountAndEndWithAReset)
{
    const uint64_t nPassedBefore = m_pCache->m_nPassedStateCalls;
    m_pDevice->ClearCalls();
    m_pCache->BeginDeferredRestores();
    m_pCache->BeginDeferredRestores();
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    m_pCache->SetRenderState(D3DRS_FOGENABLE, TRUE);
    m_pCache->PopStates();
    m_pCache->SetRenderState(D3DRS_FOGENABLE, TRUE); // kept at the base level
    m_pCache->EndDeferredRestores();
    EXPECT_EQ(static_cast<DWORD>(FALSE), DeviceRenderState(D3DRS_ZWRITEENABLE)); // still waiting
    m_pCache->EndDeferredRestores();
    EXPECT_EQ(static_cast<DWORD>(TRUE), DeviceRenderState(D3DRS_ZWRITEENABLE));
    EXPECT_EQ(static_cast<DWORD>(TRUE), DeviceRenderState(D3DRS_FOGENABLE));
    EXPECT_EQ(3u, RenderStateCalls(D3DRS_ZWRITEENABLE) + RenderStateCalls(D3DRS_FOGENABLE));
    EXPECT_EQ(m_pDevice->Calls().size(), m_pCache->m_nPassedStateCalls - nPassedBefore);
    m_pCache->EndDeferredRestores(); // one too many: nothing happens
    EXPECT_FALSE(m_pCache->AreRestoresDeferred());

    m_pCache->BeginDeferredRestores();
    m_pCache->PushStates();
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    m_pCache->PopStates();
    ASSERT_TRUE(m_pCache->ResetDevice(&m_pDevice->m_PresentParams));
    m_pDevice->ClearCalls();
    m_pCache->EndDeferredRestores(); // the reset device holds the default already
    EXPECT_TRUE(m_pDevice->Calls().empty());
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    EXPECT_EQ(1u, RenderStateCalls(D3DRS_ALPHABLENDENABLE));
    m_pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

TEST_F(DeviceStateCacheTest, ClipPlaneFollowsTheBoundVertexShader)
{
    D3DXMATRIX view, projection;
    D3DXMatrixIdentity(&view);
    D3DXMatrixScaling(&projection, 2.0f, 1.0f, 1.0f);
    m_pCache->SetTransform(D3DTS_VIEW, &view);
    m_pCache->SetTransform(D3DTS_PROJECTION, &projection);
    const float worldPlane[4] = {1.0f, 0.0f, 0.0f, -1.0f}; // x = 1
    m_pCache->SetClipPlane(worldPlane);

    EXPECT_FALSE(m_pCache->ApplyClipPlane()); // not enabled: nothing happens
    EXPECT_EQ(0u, m_pDevice->CountCalls("SetClipPlane"));

    m_pCache->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    EXPECT_FALSE(m_pCache->ApplyClipPlane()); // fixed function: world space
    EXPECT_FLOAT_EQ(1.0f, m_pDevice->m_ClipPlanes[0][0]);

    IDirect3DVertexShader9* pShader = nullptr;
    ASSERT_EQ(S_OK, m_pDevice->CreateVertexShader(nullptr, &pShader));
    m_pDevice->SetVertexShader(pShader);
    EXPECT_TRUE(m_pCache->ApplyClipPlane()); // switched to clip space
    // x = 1 in world space is x' = 2 in clip space: (0.5, 0, 0, -1).
    EXPECT_FLOAT_EQ(0.5f, m_pDevice->m_ClipPlanes[0][0]);
    EXPECT_FLOAT_EQ(-1.0f, m_pDevice->m_ClipPlanes[0][3]);
    EXPECT_FALSE(m_pCache->ApplyClipPlane()); // already in clip space
    m_pDevice->SetVertexShader(nullptr);
    pShader->Release();
}

struct TextureSizeCase
{
    D3DFORMAT format;
    UINT size;
    UINT levels;
    uint32_t bytes;
};

TEST_F(DeviceStateCacheTest, TextureMemorySizes)
{
    const TextureSizeCase cases[] = {
        {D3DFMT_A8R8G8B8, 256, 0, 349524}, // full chain
        {D3DFMT_DXT1, 256, 0, 43688},      // levels below 4 x 4 count nothing
        {D3DFMT_DXT5, 64, 1, 4096},
        {D3DFMT_R5G6B5, 64, 1, 8192},
        {D3DFMT_L8, 64, 1, 0}, // a format the counters do not know
    };
    for (const TextureSizeCase& c : cases)
    {
        IDirect3DTexture9* pTexture = nullptr;
        ASSERT_EQ(S_OK, m_pDevice->CreateTexture(c.size, c.size, c.levels, 0, c.format, D3DPOOL_MANAGED, &pTexture,
                                                 nullptr));
        EXPECT_EQ(c.bytes, GetTextureMemorySize(pTexture)) << c.format;
        pTexture->Release();
    }
    EXPECT_EQ(0u, GetTextureMemorySize(nullptr));
    EXPECT_EQ(4u, GetFormatBytesPerPixel(D3DFMT_D24S8));
    EXPECT_EQ(2u, GetFormatBytesPerPixel(D3DFMT_R16F));
}

} // namespace
