// The player's effect library drawn through materials on Wine's real device:
// every effect draws a small quad into its own cell of one picture with each
// of its techniques (as a device that refused the ones before it would),
// with maps of plain colours, and each cell's colour is measured. The
// picture is saved as "MaterialEffects.png" in the working folder for a
// look. Also the normalization cube map's texels.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <d3dx9.h>
#include <gtest/gtest.h>

#include "Effects/EffectManager.h"
#include "Effects/MapTextureCache.h"
#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/DeviceStateCache.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Support/ColourNear.h"
#include "Support/Pixels.h"
#include "Support/SharedDeviceTest.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{

const int kCell = 32;
const int kColumns = 8;
const int kRows = 6;

// Stream 0 as the meshes give it, and the tangent stream of bump effects.
struct Vertex
{
    float x, y, z;
    float nx, ny, nz;
    float u0, v0, u1, v1;
};
struct TangentVertex
{
    float tx, ty, tz, tw;
    float bx, by, bz, bw;
};
const DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;
// A star's corner as the star field stores it: colour, sprite corner, phases.
struct StarVertex
{
    float x, y, z;
    D3DCOLOR colour;
    float u, v;
    float fPhase1, fPhase2;
};
const DWORD kStarFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX2;

class MaterialRealDeviceTest : public SharedDeviceTest
{
protected:
    static void SetUpTestSuite()
    {
        OpenDevice(TestDevice::Options::Window(kCell * kColumns, kCell * kRows), CacheStart::Once);
    }

    static void TearDownTestSuite()
    {
        delete g_pEffectManager;
        g_pEffectManager = nullptr;
        SharedDeviceTest::TearDownTestSuite();
    }

    void SetUp() override
    {
        SharedDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        // The player's effects from this program's resources.
        EffectManager::GetInstance(Storage::GetMainStorage());
        m_pTextures.reset(new MapTextureCache(m_pDevice));
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        for (D3DTRANSFORMSTATETYPE type : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            m_pCache->SetTransform(type, &identity);
        m_pCache->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
        m_pCache->SetRenderState(D3DRS_ZENABLE, TRUE);
        m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_XRGB(0, 0, 255), 1.0f, 0);
        Material::SetMultipassDepthBias(-0.00001f); // as the shipped tuning file has it
        CreateBuffers();
    }

    void TearDown() override
    {
        m_Materials.clear();
        m_pCache->m_pCurrentLightSet = nullptr;
        for (int i = 0; i < CDeviceStateCache::kLightSlots; ++i)
        {
            m_pCache->m_Lights[i].bEnabled = 0;
            m_pDevice->LightEnable(i, FALSE);
        }
        m_pCache->m_nEnabledLights = 0;
        if (m_pVertices)
            m_pVertices->Release();
        if (m_pTangents)
            m_pTangents->Release();
        if (m_pStars)
            m_pStars->Release();
        m_pTextures.reset();
    }

    void CreateBuffers()
    {
        m_pDevice->CreateVertexBuffer(sizeof(Vertex) * 4 * kColumns * kRows, 0, kFvf, D3DPOOL_MANAGED, &m_pVertices,
                                      nullptr);
        m_pDevice->CreateVertexBuffer(sizeof(TangentVertex) * 4 * kColumns * kRows, 0, 0, D3DPOOL_MANAGED,
                                      &m_pTangents, nullptr);
        m_pDevice->CreateVertexBuffer(sizeof(StarVertex) * 4 * kColumns * kRows, 0, kStarFvf, D3DPOOL_MANAGED,
                                      &m_pStars, nullptr);
        Vertex* pVertices = nullptr;
        TangentVertex* pTangents = nullptr;
        StarVertex* pStars = nullptr;
        ASSERT_EQ(S_OK, m_pVertices->Lock(0, 0, reinterpret_cast<void**>(&pVertices), 0));
        ASSERT_EQ(S_OK, m_pTangents->Lock(0, 0, reinterpret_cast<void**>(&pTangents), 0));
        ASSERT_EQ(S_OK, m_pStars->Lock(0, 0, reinterpret_cast<void**>(&pStars), 0));
        for (int nCell = 0; nCell < kColumns * kRows; ++nCell)
        {
            // Clip space with identity transforms; the quad faces the viewer (-z).
            // The second coordinate set a quarter of the first: a map read
            // through the wrong set at the cell's middle finds another texel.
            const float x0 = -1.0f + 2.0f * (nCell % kColumns) / kColumns, x1 = x0 + 2.0f / kColumns;
            const float y1 = 1.0f - 2.0f * (nCell / kColumns) / kRows, y0 = y1 - 2.0f / kRows;
            const Vertex quad[4] = {{x0, y0, 0.5f, 0, 0, -1, 0, 1, 0, 0.25f},
                                    {x0, y1, 0.5f, 0, 0, -1, 0, 0, 0, 0},
                                    {x1, y0, 0.5f, 0, 0, -1, 1, 1, 0.25f, 0.25f},
                                    {x1, y1, 0.5f, 0, 0, -1, 1, 0, 0.25f, 0}};
            for (int i = 0; i < 4; ++i)
            {
                pVertices[nCell * 4 + i] = quad[i];
                pTangents[nCell * 4 + i] = TangentVertex{1, 0, 0, 0, 0, 1, 0, 1};
                // An orange star filling the cell, both phases at 0.
                pStars[nCell * 4 + i] = StarVertex{quad[i].x, quad[i].y, quad[i].z, 0xFFFFC864, quad[i].u0,
                                                   quad[i].v0, 0.0f, 0.0f};
            }
        }
        m_pVertices->Unlock();
        m_pTangents->Unlock();
        m_pStars->Unlock();
    }

    // A texture of one colour, held by the test's cache; with a second
    // colour, its right half is of that one.
    IDirect3DTexture9* SolidTexture(D3DCOLOR argb, D3DCOLOR right)
    {
        IDirect3DTexture9* pTexture = nullptr;
        if (FAILED(m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr)))
            return nullptr;
        D3DLOCKED_RECT locked;
        if (SUCCEEDED(pTexture->LockRect(0, &locked, nullptr, 0)))
        {
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + y * locked.Pitch)[x] =
                        x < 2 ? argb : right;
            pTexture->UnlockRect(0);
        }
        m_pTextures->Add("solid" + std::to_string(m_pTextures->GetCount()), 0, pTexture);
        return pTexture;
    }
    IDirect3DTexture9* SolidTexture(D3DCOLOR argb) { return SolidTexture(argb, argb); }

    // A material lit only by the white ambient light: its colour is its maps'.
    Material& NewMaterial(const std::string& strName, const std::vector<std::pair<int, D3DCOLOR>>& maps)
    {
        m_Materials.emplace_back(new Material());
        Material& material = *m_Materials.back();
        material.SetName(strName);
        material.m_D3DMaterial.Diffuse = D3DCOLORVALUE{0.0f, 0.0f, 0.0f, 1.0f};
        for (const auto& map : maps)
        {
            material.GetMap(map.first)->AddTexture(SolidTexture(map.second));
            material.SetMapPresent(map.first, true);
        }
        return material;
    }

    // Leaves the material's effect copy with its techniques from the given
    // one on, as a device that refused the ones before it would, and sets
    // that one up. Returns the effect's technique count; the technique's name
    // goes to strName.
    size_t UseTechnique(Material& material, size_t nTechnique, std::string& strName)
    {
        material.GetPassCount(); // selects the effect and sets its first technique up
        MaterialEffectBinding& binding = material.GetBinding();
        std::vector<Technique>& techniques = binding.m_Effect.m_Techniques;
        const size_t nCount = techniques.size();
        if (nTechnique >= nCount)
            return nCount;
        strName = techniques[nTechnique].GetName();
        if (nTechnique > 0)
        {
            techniques.erase(techniques.begin(), techniques.begin() + static_cast<std::ptrdiff_t>(nTechnique));
            binding.m_bPerLight = false; // as a fresh selection leaves it
            binding.SetupTechnique();
        }
        return nCount;
    }

    // Whether a technique draws without any shader: what every device can.
    static bool WithoutShaders(const Technique& technique)
    {
        for (const Pass& pass : technique.GetPasses())
            if (!pass.m_VertexShaders.empty() || !pass.m_PixelShaders.empty())
                return false;
        return true;
    }

    enum class Geometry
    {
        kGround, // a mesh quad; its maps read one mip level each
        kSky,    // a mesh quad of a sky object, whose maps blend mip levels
        kStars,  // a star of the star field
    };

    // Draws the material's passes on the quad of the cell, as the meshes (or
    // the star field) do.
    void Draw(Material& material, int nCell, Geometry geometry = Geometry::kGround)
    {
        const int nPasses = material.GetPassCount();
        ASSERT_GT(nPasses, 0) << material.GetName();
        ASSERT_EQ(S_OK, m_pDevice->BeginScene());
        for (int i = 0; i < nPasses; ++i)
        {
            m_pCache->PushStates();
            m_pDevice->SetVertexShader(nullptr);
            m_pDevice->SetPixelShader(nullptr);
            if (geometry == Geometry::kStars)
            {
                m_pDevice->SetFVF(kStarFvf);
                m_pDevice->SetStreamSource(0, m_pStars, 0, sizeof(StarVertex));
            }
            else
            {
                m_pDevice->SetFVF(kFvf);
                m_pDevice->SetStreamSource(0, m_pVertices, 0, sizeof(Vertex));
                m_pDevice->SetStreamSource(1, m_pTangents, 0, sizeof(TangentVertex));
            }
            EXPECT_EQ(S_OK, material.Apply(m_pDevice, i)) << material.GetName();
            if (geometry == Geometry::kGround)
                ExpectOneMipLevelPerMap(material);
            EXPECT_EQ(S_OK, m_pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, nCell * 4, 2)) << material.GetName();
            m_pCache->PopStates();
        }
        m_pDevice->EndScene();
        m_pDevice->SetVertexShader(nullptr);
        m_pDevice->SetPixelShader(nullptr);
        for (DWORD i = 0; i < 4; ++i)
            m_pDevice->SetTexture(i, nullptr);
    }

    // Every map the pass reads is filtered within one mip level: blending
    // two levels doubles what the software renderer pays for the ground.
    void ExpectOneMipLevelPerMap(Material& material)
    {
        for (DWORD nStage = 0; nStage < 4; ++nStage)
        {
            IDirect3DBaseTexture9* pTexture = nullptr;
            if (FAILED(m_pDevice->GetTexture(nStage, &pTexture)) || !pTexture)
                continue;
            pTexture->Release();
            DWORD dwMip = 0, dwMin = 0;
            m_pDevice->GetSamplerState(nStage, D3DSAMP_MIPFILTER, &dwMip);
            m_pDevice->GetSamplerState(nStage, D3DSAMP_MINFILTER, &dwMin);
            EXPECT_NE((DWORD)D3DTEXF_LINEAR, dwMip) << material.GetName() << ", stage " << nStage;
            EXPECT_EQ((DWORD)D3DTEXF_LINEAR, dwMin) << material.GetName() << ", stage " << nStage;
        }
    }

    uint32_t CellColour(const Pixels& pixels, int nCell) const
    {
        return pixels.At((nCell % kColumns) * kCell + kCell / 2, (nCell / kColumns) * kCell + kCell / 2);
    }

    // One scene light in device slot 0.
    Light& AddLight(const D3DLIGHT9& d3dLight)
    {
        m_pLight.reset(new Light("Lamp"));
        m_pLight->m_Light = d3dLight;
        m_pLight->m_fRange = 100.0f;
        m_LightSet.m_ActiveLights.assign(1, m_pLight.get());
        m_pDevice->SetLight(0, &d3dLight);
        m_pDevice->LightEnable(0, TRUE);
        m_pCache->m_Lights[0].bEnabled = 1;
        m_pCache->m_Lights[0].light = d3dLight;
        m_pCache->m_nEnabledLights = 1;
        m_pCache->m_pCurrentLightSet = &m_LightSet;
        return *m_pLight;
    }

    void RemoveLight()
    {
        m_pDevice->LightEnable(0, FALSE);
        m_pCache->m_Lights[0].bEnabled = 0;
        m_pCache->m_nEnabledLights = 0;
        m_pCache->m_pCurrentLightSet = nullptr;
    }

    IDirect3DVertexBuffer9* m_pVertices = nullptr;
    IDirect3DVertexBuffer9* m_pTangents = nullptr;
    IDirect3DVertexBuffer9* m_pStars = nullptr;
    std::unique_ptr<MapTextureCache> m_pTextures;
    std::vector<std::unique_ptr<Material>> m_Materials;
    std::unique_ptr<Light> m_pLight;
    LightSet m_LightSet;
};


TEST_F(MaterialRealDeviceTest, EveryEffectOfTheLibraryDrawsItsColoursWithEachOfItsTechniques)
{
    struct Cell
    {
        std::string label;
        Rgb expected;
        int nTolerance;
    };
    std::vector<Cell> cells;
    // Draws a new material of make's making with each technique of its
    // effect, a cell each: the effect has a technique for each colour
    // expected, the last one without shaders. prepare sets the effect's own
    // variables once the technique is set up.
    auto expect = [&](const std::function<Material&()>& make, const char* pszEffect, const std::vector<Rgb>& expected,
                      int nTolerance = 3, Geometry geometry = Geometry::kGround,
                      const std::function<void(Technique&)>& prepare = nullptr) {
        for (size_t k = 0; k < expected.size(); ++k)
        {
            Material& material = make();
            std::string strTechnique;
            const size_t nCount = UseTechnique(material, k, strTechnique);
            EXPECT_EQ(expected.size(), nCount) << pszEffect;
            Technique* pTechnique = material.GetBinding().GetCurrentTechnique();
            if (k >= nCount || pTechnique == nullptr)
                return;
            if (k + 1 == nCount)
            {
                EXPECT_EQ("Without shaders", strTechnique) << pszEffect;
                EXPECT_TRUE(WithoutShaders(*pTechnique)) << pszEffect;
            }
            if (prepare)
                prepare(*pTechnique);
            Draw(material, static_cast<int>(cells.size()), geometry);
            EXPECT_EQ(pszEffect, material.GetBinding().m_Effect.GetName());
            cells.push_back(Cell{std::string(pszEffect) + ", " + strTechnique, expected[k], nTolerance});
        }
    };
    auto plain = [&](const std::string& strName, const std::vector<std::pair<int, D3DCOLOR>>& maps) {
        return [=]() -> Material& { return NewMaterial(strName, maps); };
    };

    expect(
        [&]() -> Material& {
            Material& basic = NewMaterial("Basic", {});
            basic.m_D3DMaterial.Ambient = D3DCOLORVALUE{0.5f, 1.0f, 1.0f, 1.0f};
            return basic;
        },
        "Basic", {{128, 255, 255}});

    expect(plain("Diffuse", {{kSlotDiffuse, 0xFFFF0000}}), "BasicDiffuse", {{255, 0, 0}});

    // A merged diffuse-alpha map: its alpha against the alpha reference.
    auto alphaTested = [&](const char* pszName, int nAlphaRef) {
        return [=]() -> Material& {
            Material& material = NewMaterial(pszName, {{kSlotDiffuseAlpha, 0x40FFFF00}});
            material.m_nAlphaRef = nAlphaRef;
            return material;
        };
    };
    expect(alphaTested("Kept", 0x30), "BasicDiffuse", {{255, 255, 0}});
    expect(alphaTested("Cut", 0x80), "BasicDiffuse", {{0, 0, 255}});

    // A separate alpha map blends the diffuse colour over the blue background.
    expect(plain("Glass", {{kSlotDiffuse, 0xFF00FF00}, {kSlotAlpha, 0x80FFFFFF}}), "BasicDiffuseAlpha",
           {{0, 128, 127}});

    // The light map darkens the diffuse texture (a meta effect: Lua writes the stages).
    expect(plain("Lit", {{kSlotDiffuse, 0xFFFFFFFF}, {kSlotLight, 0xFF804080}}), "BasicDiffuseLight", {{128, 64, 128}});

    // The ground: two swards in one detail map, the light map's alpha laying
    // the second (the detail's alpha its brightness, with the first's hue)
    // and the metadata asking for the effect by name. (200, 100, 50), of
    // brightness 124.5, under a second of 255 is (330.5, 230.5, 180.5), then
    // halved by the light; under none it is the first alone, as it is
    // without shaders.
    auto ground = [&](const char* pszName, D3DCOLOR light, const char* pszMetadata) {
        return [=]() -> Material& {
            Material& material = NewMaterial(pszName, {{kSlotDiffuse, 0xFFC86432}, {kSlotLight, light}});
            material.m_Metadata = nlohmann::json::parse(pszMetadata);
            material.ApplyEffectChoice();
            return material;
        };
    };
    const char* const pszGround = R"({"effect": "GroundDetailLight"})";
    expect(ground("Second sward", 0xFF808080, pszGround), "GroundDetailLight", {{166, 116, 91}, {100, 50, 25}});
    expect(ground("First sward", 0x00808080, pszGround), "GroundDetailLight", {{100, 50, 25}, {100, 50, 25}});
    // The light map read through the coordinate set its map gives (the
    // second, as the ground's light maps are): its left half, not the black
    // right one the first set's middle would meet.
    auto secondSet = [&]() -> Material& {
        Material& material = NewMaterial("Light through the second set", {{kSlotDiffuse, 0xFFC86432}});
        Map* pLight = material.GetMap(kSlotLight);
        pLight->AddTexture(SolidTexture(0x00808080, 0xFF000000));
        pLight->SetTexCoordIndex(1);
        material.SetMapPresent(kSlotLight, true);
        material.m_Metadata = nlohmann::json::parse(pszGround);
        material.ApplyEffectChoice();
        return material;
    };
    expect(secondSet, "GroundDetailLight", {{100, 50, 25}, {100, 50, 25}});

    // Water: a quarter of the diffuse colour over the reflection.
    expect(plain("Water", {{kSlotDiffuse, 0x40FF0000}, {kSlotEnvironment, 0xFF0000FF}}), "BasicDiffuseEnvironment",
           {{64, 0, 191}});
    // ... and where the lit alpha is half (near a lake's shore), half of that
    // over the effect's dark shore tone (14, 18, 20).
    expect(
        [&]() -> Material& {
            Material& shore = NewMaterial("Shore", {{kSlotDiffuse, 0x40FF0000}, {kSlotEnvironment, 0xFF0000FF}});
            shore.m_D3DMaterial.Diffuse.a = 0.5f;
            return shore;
        },
        "BasicDiffuseEnvironment", {{39, 9, 105}});
    // ... and under calm water's half alpha (green): half the red goes to
    // green, and half its share goes to the reflection.
    expect(plain("Calm", {{kSlotDiffuse, 0x40FF0000}, {kSlotEnvironment, 0xFF0000FF}, {kSlotEnvAlpha, 0x8000FF00}}),
           "BasicDiffuseEnvironmentAlpha", {{16, 16, 223}});
    // ... and without a cube to mirror, the calm lanes' tone alone over the
    // opaque water.
    expect(plain("Unmirrored", {{kSlotDiffuse, 0x40FF0000}, {kSlotEnvAlpha, 0x8000FF00}}), "BasicDiffuseCalm",
           {{128, 127, 0}});

    // Bump: the flat normal map faces the light that shines straight in;
    // without shaders the quad's own normal does.
    D3DLIGHT9 sun = {};
    sun.Type = D3DLIGHT_DIRECTIONAL;
    sun.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    sun.Direction = D3DVECTOR{0.0f, 0.0f, 1.0f};
    AddLight(sun);
    m_pCache->SetRenderState(D3DRS_AMBIENT, 0);
    auto bump = [&](const char* pszName) {
        return [=]() -> Material& {
            Material& material = NewMaterial(pszName, {{kSlotDiffuse, 0xFFFFFFFF}, {kSlotBump, 0xFF8080FF}});
            material.m_D3DMaterial.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
            return material;
        };
    };
    expect(bump("Bump"), "BasicDiffuseBump", {{128, 64, 255}, {128, 64, 255}}, 6);
    // ... and at sixty degrees from the normal, half of it.
    sun.Direction = D3DVECTOR{0.0f, 0.8660254f, 0.5f};
    AddLight(sun);
    expect(bump("Slanted"), "BasicDiffuseBump", {{64, 32, 128}, {64, 32, 128}}, 8);

    // Per light: the ambient pass, then the lamp in front of the quad adds its
    // colour; without shaders the fixed-function lighting sums the same in
    // one pass.
    D3DLIGHT9 lamp = {};
    lamp.Type = D3DLIGHT_POINT;
    lamp.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 0.0f, 1.0f};
    lamp.Position = D3DVECTOR{0.0f, 0.0f, -1.0f};
    lamp.Attenuation0 = 1.0f;
    lamp.Range = 100.0f;
    m_pCache->SetRenderState(D3DRS_AMBIENT, 0x00202020);
    auto omni = [&]() -> Material& {
        Material& material = NewMaterial("Omni", {{kSlotDiffuse, 0xFFFFFFFF}});
        material.m_D3DMaterial.Diffuse = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
        material.SetEffectPattern("Omni.*");
        // The lamp sits in front of the centre of the cell the material draws in.
        const int nCell = static_cast<int>(cells.size());
        lamp.Position.x = -1.0f + 2.0f * (nCell % kColumns + 0.5f) / kColumns;
        lamp.Position.y = 1.0f - 2.0f * (nCell / kColumns + 0.5f) / kRows;
        AddLight(lamp);
        return material;
    };
    // Lit per vertex: seen from the corners the lamp lies 13 degrees off the
    // normal (cosine 0.973).
    expect(omni, "OmniDiffuse", {{156, 94, 32}, {156, 94, 32}}, 4);
    EXPECT_EQ(2, m_Materials[m_Materials.size() - 2]->GetPassCount()) << "the ambient pass and the lamp's";
    EXPECT_EQ(1, m_Materials.back()->GetPassCount()) << "one pass for all lights";
    RemoveLight();
    m_pCache->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);

    // The two diffuse maps mixed by the metadata's mode: the lower layer
    // (200, 100, 50), the upper (100, 200, 0). Texture stages multiply, add
    // and screen alike; their overlay is lower + upper - 0.5 and their colour
    // mix the upper layer.
    struct Mix
    {
        const char* pszMetadata;
        Rgb withShader;
        Rgb withoutShaders;
    } mixes[] = {
        {R"({"diffuseMixMode": "MULTIPLY"})", {78, 78, 0}, {78, 78, 0}},
        {R"({"diffuseMixMode": "OVERLAY"})", {188, 157, 0}, {172, 172, 0}},
        {R"({"diffuseMixMode": "ADD"})", {255, 255, 50}, {255, 255, 50}},
        {R"({"diffuseMixMode": "COLOR"})", {77, 177, 0}, {100, 200, 0}},
        {R"({"diffuseMixMode": "SCREEN"})", {222, 222, 50}, {222, 222, 50}},
        {R"({"diffuseMixMode": "OVERLAY", "diffuseMixIndex": 1})", {157, 188, 0}, {172, 172, 0}},
    };
    for (const Mix& mix : mixes)
    {
        expect(
            [&]() -> Material& {
                Material& material =
                    NewMaterial(mix.pszMetadata, {{kSlotDiffuse, 0xFFC86432}, {kSlotDiffuse2, 0xFF64C800}});
                material.m_Metadata = nlohmann::json::parse(mix.pszMetadata);
                return material;
            },
            "MatDiffMix", {mix.withShader, mix.withoutShaders}, 4);
    }
    expect(
        [&]() -> Material& {
            Material& material = NewMaterial("Mixed and lit", {{kSlotDiffuse, 0xFFC86432},
                                                               {kSlotDiffuse2, 0xFF64C800},
                                                               {kSlotLight, 0xFF808080}});
            material.m_Metadata = nlohmann::json::parse(R"({"diffuseMixMode": "ADD"})");
            return material;
        },
        "MatDiffMixLight", {{128, 128, 25}, {128, 128, 25}}, 4);

    // The Moon's light added onto the sky (the blue background): its
    // (200, 100, 50) texture where the Sun shines straight at the quad,
    // nothing where the Sun is behind it.
    auto moon = [&]() -> Material& {
        Material& material = NewMaterial("Moon", {{kSlotDiffuse, 0xFFC86432}});
        material.SetEffectPattern("Moon");
        return material;
    };
    auto sunlight = [](float fTravel) {
        // fTravel: the z of the direction sunlight travels in.
        return [=](Technique& technique) {
            technique.GetVariable("MoonLightParams").pVariable->SetVector(D3DXVECTOR4(0.0f, 0.0f, fTravel, 1.0f));
            technique.GetVariable("MoonAmbient").pVariable->SetVector(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f));
            technique.GetVariable("MoonLightIntensity").pVariable->SetVector(D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f));
            // Toward the Sun, packed as a colour.
            technique.GetVariable("MoonSunwardColour").pVariable->SetDWORD(fTravel > 0 ? 0xFF808000 : 0xFF8080FF);
        };
    };
    expect(moon, "Moon", {{200, 100, 255}, {200, 100, 255}}, 4, Geometry::kSky, sunlight(1.0f));
    expect(moon, "Moon", {{0, 0, 255}, {0, 0, 255}}, 4, Geometry::kSky, sunlight(-1.0f));

    // A star, its sprite white: its orange added onto the sky at the twinkle's
    // alpha (0.84 with both phases at 0), steady at 0.84 without shaders.
    expect([&]() -> Material& {
        Material& material = NewMaterial("Star", {{kSlotDiffuse, 0xFFFFFFFF}});
        material.SetEffectPattern("StarsEffect");
        return material;
    },
           "StarsEffect", {{214, 168, 255}, {214, 168, 255}}, 4, Geometry::kStars, [](Technique& technique) {
               technique.GetVariable("StarsParams").pVariable->SetVector(D3DXVECTOR4(0.84f, 0.0f, 0.0f, 1.0f));
           });
    // A grove's tinted plant: its picture under its own colour (its
    // vertices'), whatever the material's ambient: grey under the vertices'
    // orange (255, 200, 100) is (128, 100, 50), with no blue of the ambient.
    expect(
        [&]() -> Material& {
            Material& material = NewMaterial("Tinted shrub", {{kSlotDiffuse, 0xFF808080}});
            material.m_D3DMaterial.Ambient = D3DCOLORVALUE{0.0f, 0.0f, 1.0f, 1.0f};
            material.m_Metadata = nlohmann::json::parse(R"({"effect": "FoliageTint"})");
            material.ApplyEffectChoice();
            return material;
        },
        "FoliageTint", {{128, 100, 50}}, 3, Geometry::kStars);
    ASSERT_LE(cells.size(), static_cast<size_t>(kColumns * kRows));

    const Pixels pixels = ReadBackBuffer(m_pDevice);
    ASSERT_FALSE(pixels.Empty());
    for (size_t i = 0; i < cells.size(); ++i)
        EXPECT_TRUE(Near(CellColour(pixels, static_cast<int>(i)), cells[i].expected, cells[i].nTolerance))
            << "cell " << i << ": " << cells[i].label;
    IDirect3DSurface9* pBackBuffer = nullptr;
    if (SUCCEEDED(m_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &pBackBuffer)))
    {
        D3DXSaveSurfaceToFileA("MaterialEffects.png", D3DXIFF_PNG, pBackBuffer, nullptr, nullptr);
        pBackBuffer->Release();
    }
    // Mixed materials first ask for "Basic.*" (and log that none fits) before
    // their metadata sends them to "MatDiffMix.*"; nothing else may fail.
    for (const char* pszFailure : {"ambient effect", "FAILED to setup", "Error", "Can't find"})
        EXPECT_EQ(std::string::npos, g_Log.GetText().find(pszFailure)) << g_Log.GetText();
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("Messages on load")) << g_Log.GetText();
}

TEST_F(MaterialRealDeviceTest, NormalizationCubeMapHoldsDirectionsAndIsMadeOnce)
{
    IDirect3DCubeTexture9* pCube = GetNormalizationCubeMap(m_pDevice);
    ASSERT_NE(nullptr, pCube);
    EXPECT_EQ(pCube, GetNormalizationCubeMap(m_pDevice));
    struct Texel
    {
        D3DCUBEMAP_FACES face;
        UINT row, column;
        Rgb expected;
    } texels[] = {
        {D3DCUBEMAP_FACE_POSITIVE_X, 128, 128, {255, 128, 128}},
        {D3DCUBEMAP_FACE_NEGATIVE_Z, 128, 128, {128, 128, 0}},
        {D3DCUBEMAP_FACE_POSITIVE_Y, 128, 128, {128, 255, 128}},
    };
    for (const Texel& texel : texels)
    {
        D3DLOCKED_RECT locked;
        ASSERT_EQ(S_OK, pCube->LockRect(texel.face, 0, &locked, nullptr, D3DLOCK_READONLY));
        const DWORD value =
            reinterpret_cast<const DWORD*>(static_cast<const BYTE*>(locked.pBits) + texel.row * locked.Pitch)[texel.column];
        pCube->UnlockRect(texel.face, 0);
        EXPECT_TRUE(Near(value, texel.expected, 0)) << "face " << texel.face;
    }
}

} // namespace
