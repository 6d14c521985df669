// Materials on the fake device: effect selection by map set, pattern and
// metadata, technique set-up and pass counts (per-light mode included), the
// variables written before each pass, meta-effect instances, and building a
// material from a scene-pack message.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Effects/EffectManager.h"
#include "Effects/MapTextureCache.h"
#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Graphics/FakeDeviceTest.h"
#include "MemoryStorage.h"
#include "Scene/Light.h"
#include "Scene/LightSet.h"
#include "Scene/Scene.pb.h"

namespace
{

// Returns the bit pattern of f unchanged, because render states such as D3DRS_FOGSTART and
// D3DRS_DEPTHBIAS carry floats in a DWORD. A cast would convert the value instead: 1.0f has to
// arrive as 0x3F800000, not as 1. Copying with memcpy keeps clear of the aliasing rules a pointer
// cast would break.
DWORD Bits(float f)
{
    DWORD dw;
    memcpy(&dw, &f, sizeof(dw));
    return dw;
}

// An effect whose one technique has the given passes; each pass body is the
// XML between <Pass> and </Pass>.
std::string EffectText(const std::string& strName, const std::vector<std::string>& conditions,
                       const std::string& strTechnique, const std::vector<std::string>& passes)
{
    // The parts are pasted in as they are, without escaping, so a pass body can bring its own
    // markup but a name must not contain any. No conditions still gives an empty Condition
    // element, and an empty pass body still gives a Pass element that counts as a pass.
    std::string strText = "<Effect><Name>" + strName + "</Name><Condition>";
    for (const std::string& strTexture : conditions)
        strText += "<Texture>" + strTexture + "</Texture>";
    strText += "</Condition><Technique><Name>" + strTechnique + "</Name>";
    for (const std::string& strPass : passes)
        strText += "<Pass>" + strPass + "</Pass>";
    return strText + "</Technique></Effect>";
}

// The four variables cover the kinds a map supplies: a packed factor, the texture itself, its
// coordinate index and its address mode. The map variable test reads three of them back by name,
// so a renamed variable here has to be renamed there too.
const char kDiffusePass[] = R"(<RenderState State="TextureFactor" Value="Variable:TextureFactor"/>
<Stage><Texture Value="Variable:Diffuse"/>
<TextureStageState State="TexCoordIndex" Value="Variable:DiffuseTexCoordIndex"/>
<SamplerState State="AddressU" Value="Variable:DiffuseAddressU"/></Stage>)";

// Every frame variable a shader could read, as constants.
const char kFramePass[] = R"(<VertexShaderConstant Type="Matrix" Value="Variable:WorldViewProjectionMatrix"/>
<VertexShaderConstant Type="Matrix" Value="Variable:WorldMatrix"/>
<VertexShaderConstant Type="Matrix" Value="Variable:InverseTransposeWorldMatrix"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightPosition"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightRangeValues"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightMaterialDiffuse"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightMaterialSpecular"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightMaterialAmbient"/>
<VertexShaderConstant Type="Float4" Value="Variable:ShaderLightParameters"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightRange"/>
<VertexShaderConstant Type="Float4" Value="Variable:LightDirection"/>
<PixelShaderConstant Type="Float4" Value="Variable:FogParams"/>
<PixelShaderConstant Type="Float4" Value="Variable:FogColor"/>
<PixelShaderConstant Type="Float4" Value="Variable:ClipPlane"/>
<PixelShaderConstant Type="Float4" Value="Variable:AmbientColor"/>
<PixelShaderConstant Type="Float4" Value="Variable:MaterialDiffuse"/>
<PixelShaderConstant Type="Float4" Value="Variable:EyePosition"/>
<RenderState State="TextureFactor" Value="Variable:EnvironmentType"/>)";

// The meta effect of two diffuse maps: its pass carries the mix type and
// index in a render state, so each instance shows the values it was built with.
const char kMixEffect[] = "<Effect>\n<Name>MatDiffMix</Name>\n"
                          "<Condition><Texture>Diffuse</Texture><Texture>Diffuse2</Texture></Condition>\n"
                          "<Technique><Name>Mix</Name><Pass><lua>print(string.format("
                          "'<RenderState State=\"TextureFactor\" Value=\"%d\"/>', "
                          "Variable.MatDiffMixType * 16 + Variable.MatDiffMixIndex))</lua></Pass></Technique></Effect>";

// A meta ambient effect: its stage reads the light map's coordinate set.
const char kAmbientLightEffect[] =
    "<Effect>\n<Name>BasicDiffuseLightAmbient</Name>\n"
    "<Condition><Texture>Diffuse</Texture><Texture>Light</Texture></Condition>\n"
    "<Technique><Name>Ambient</Name><Pass><lua>print(string.format("
    "'<Stage><TextureStageState State=\"TexCoordIndex\" Value=\"%d\"/></Stage>', Variable.LightTexCoordIndex))"
    "</lua></Pass></Technique></Effect>";

// Fixture that puts a small effect library, a texture cache and a set of lights around the fake
// device. A test usually makes a material with NewMaterial, enables lights, lets GetTechnique
// choose and build the effect, and then reads the technique's variables after Apply. The fixture
// owns the materials, lights and textures, so the references and pointers its helpers hand out end
// with the test.
class MaterialTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the steps below use m_pDevice and m_pCache, which
        // this class does not set up itself.
        FakeDeviceTest::SetUp();
        // With no condition and one empty pass this is the effect a material without maps ends up
        // with.
        m_Storage.Add("Basic.xml", EffectText("Basic", {}, "Plain", {""}));
        m_Storage.Add("BasicDiffuse.xml", EffectText("BasicDiffuse", {"Diffuse"}, "Diffuse", {kDiffusePass}));
        m_Storage.Add("BasicDiffuseAlpha.xml",
                      EffectText("BasicDiffuseAlpha", {"Diffuse", "Alpha"}, "Soft", {kDiffusePass}));
        // The per-light materials below draw this effect's one pass before their light passes. The
        // material with the maps Diffuse and Diffuse2 has no such ambient effect and so gets no
        // technique under the pattern "Omni.*".
        m_Storage.Add("BasicDiffuseLightAmbient.xml", kAmbientLightEffect);
        m_Storage.Add("BasicEnvironment.xml", EffectText("BasicEnvironment", {"Environment"}, "Frame", {kFramePass}));
        m_Storage.Add("MatDiffMix.xml", kMixEffect);
        // Two passes make the repetition per light visible: with three lights the total is 1
        // ambient pass + 3 * 2 = 7.
        m_Storage.Add("OmniDiffuse.xml",
                      EffectText("OmniDiffuse", {"Diffuse"}, "OmniPass", {kFramePass, kFramePass}));
        // One pass only, so a material with a diffuse and a light map and one enabled light has 1
        // + 1 = 2 passes.
        m_Storage.Add("OmniDiffuseLight.xml",
                      EffectText("OmniDiffuseLight", {"Diffuse", "Light"}, "OmniPass", {kFramePass}));
        // This effect can be selected by name but offers nothing to draw with, which separates
        // "effect found" from "technique set up" in the case table.
        m_Storage.Add("NoTechnique.xml", "<Effect><Name>NoTechnique</Name><Condition/></Effect>");
        // The library reads from this test's storage. Files that a test adds to m_Storage after
        // this point are still found, which the light array tests depend on. TearDown deletes the
        // instance through g_pEffectManager.
        EffectManager::GetInstance(&m_Storage);
        m_pTextures.reset(new MapTextureCache(m_pDevice));
        // The enable flags, the count and the current light set are written straight into the
        // cache and have to agree, so all three are reset together, here and in TearDown.
        for (int i = 0; i < CDeviceStateCache::kLightSlots; ++i)
            m_pCache->m_Lights[i].bEnabled = 0;
        m_pCache->m_nEnabledLights = 0;
        m_pCache->m_pCurrentLightSet = nullptr;
    }

    void TearDown() override
    {
        // Materials go first, while the effect library and the texture cache they were built from
        // still exist.
        m_Materials.clear();
        // m_LightSet holds plain pointers to these lights, so the cache's pointer to that set is
        // cleared right after them, before anything else can follow it.
        m_Lights.clear();
        m_pCache->m_pCurrentLightSet = nullptr;
        for (int i = 0; i < CDeviceStateCache::kLightSlots; ++i)
            m_pCache->m_Lights[i].bEnabled = 0;
        m_pCache->m_nEnabledLights = 0;
        delete g_pEffectManager;
        // The global would otherwise keep pointing at the deleted library.
        g_pEffectManager = nullptr;
        // The cache was built on m_pDevice, so it is released before the base fixture tears down.
        m_pTextures.reset();
        FakeDeviceTest::TearDown();
    }

    // A texture held by the test's cache, under the name and map id given
    // or a name of its own.
    IDirect3DTexture9* NewTexture(const std::string& strName = std::string(), int nMapId = 0)
    {
        IDirect3DTexture9* pTexture = nullptr;
        m_pDevice->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &pTexture, nullptr);
        // The count is read before the texture is added, so unnamed textures are called
        // "texture0", "texture1" and so on. The meta-effect test refers to "texture0" by that
        // name. The map id is stored with the name, and a map loaded from a message looks its
        // texture up by both.
        m_pTextures->Add(strName.empty() ? "texture" + std::to_string(m_pTextures->GetCount()) : strName, nMapId,
                         pTexture);
        return pTexture;
    }

    // The vector holds pointers, so the reference returned stays valid when later calls make the
    // vector grow. Several tests keep two or more of these references at once.
    Material& NewMaterial(const std::string& strName, const std::vector<int>& slots)
    {
        m_Materials.emplace_back(new Material());
        Material& material = *m_Materials.back();
        material.SetName(strName);
        for (int nSlot : slots)
        {
            // A texture and the present flag are two separate things: the flag puts the slot into
            // the material's map set, and the texture gives the map something to bind. Each slot
            // gets a texture of its own, so no two maps share one.
            material.GetMap(nSlot)->AddTexture(NewTexture());
            material.SetMapPresent(nSlot, true);
        }
        return material;
    }

    // Enables the device slots with a light each; the scene's active list
    // holds one light per enabled slot, in slot order.
    void EnableLights(const std::vector<int>& slots)
    {
        // A repeated call destroys the lights of the one before, so references to them must not be
        // kept across calls. The active list is emptied with them because it points into m_Lights.
        m_Lights.clear();
        m_LightSet.m_ActiveLights.clear();
        for (int nSlot : slots)
        {
            m_Lights.emplace_back(new Light("Light" + std::to_string(nSlot)));
            Light& light = *m_Lights.back();
            light.m_Light.Type = D3DLIGHT_POINT;
            // The slot number is the x coordinate, so a test can tell from LightPosition.x which
            // light a pass was given. Slot 5, for instance, shows up as 5.0f.
            light.m_Light.Position = D3DVECTOR{float(nSlot), 2.0f, 3.0f};
            light.m_Light.Direction = D3DVECTOR{0.0f, -1.0f, float(nSlot)};
            light.m_Light.Diffuse = D3DCOLORVALUE{0.5f, 1.0f, 0.25f, 1.0f};
            light.m_Light.Attenuation1 = 0.02f;
            // Range 100 and smoothing distance 10 are round numbers on purpose of the expected
            // values: ShaderLightParameters comes out as -1/100, -1/10, 1 + 100/10 = 11 and 1/11.
            light.m_fRange = 100.0f;
            light.m_fAttenuationSmooth = 10.0f;
            // The translation repeats the position set above, so the light's matrix and its device
            // structure describe the same place.
            D3DXMatrixTranslation(&light.m_WorldMatrix, float(nSlot), 2.0f, 3.0f);
            m_pCache->m_Lights[nSlot].bEnabled = 1;
            // The cache slot gets its own copy of the light. A test that changes m_Light
            // afterwards has to make the same change in the slot, as the frame variable test does
            // with Attenuation1.
            m_pCache->m_Lights[nSlot].light = light.m_Light;
            // The list does not own the light. The address stays good while m_Lights grows,
            // because that vector moves only its smart pointers.
            m_LightSet.m_ActiveLights.push_back(&light);
        }
        // This counts the enabled slots and is not the highest slot number: for {0, 2, 5} it is 3.
        m_pCache->m_nEnabledLights = static_cast<int>(slots.size());
        m_pCache->m_pCurrentLightSet = &m_LightSet;
    }

    // Reads the single four-float value of a variable, not the array form. The pointer is followed
    // unchecked, so pszName has to be a variable that the technique's passes use.
    static D3DXVECTOR4 Vector(Technique& technique, const char* pszName)
    {
        return technique.GetVariable(pszName).pVariable->m_vValue;
    }

    MemoryStorage m_Storage;
    std::unique_ptr<MapTextureCache> m_pTextures;
    std::vector<std::unique_ptr<Material>> m_Materials;
    std::vector<std::unique_ptr<Light>> m_Lights;
    LightSet m_LightSet;
};

TEST_F(MaterialTest, ChoosesEffectTechniqueAndPassCountByMapsPatternMetadataAndLights)
{
    // One row is one material. A null pszEffect means no effect was found, while a null
    // pszTechnique with an effect name means an effect was chosen but had no technique. Both end
    // in zero passes and a failing Apply.
    struct Case
    {
        const char* pszName;
        std::vector<int> slots;
        const char* pszPattern;  // null: the default
        const char* pszMetadata; // null: none
        int nLights;
        const char* pszEffect;    // null: none found
        const char* pszTechnique; // null: not set up
        int nPasses;
        const char* pszLog; // a line the case writes, or null
    } cases[] = {
        {"plain", {}, nullptr, nullptr, 0, "Basic", "Plain", 1, nullptr},
        {"diffuse", {kSlotDiffuse}, nullptr, nullptr, 0, "BasicDiffuse", "Diffuse", 1, nullptr},
        {"merged alpha", {kSlotDiffuseAlpha}, nullptr, nullptr, 0, "BasicDiffuse", "Diffuse", 1, nullptr},
        {"soft alpha", {kSlotDiffuse, kSlotAlpha}, nullptr, nullptr, 0, "BasicDiffuseAlpha", "Soft", 1, nullptr},
        {"no match", {kSlotSpecular}, nullptr, nullptr, 0, nullptr, nullptr, 0,
         "no match: FAILED to find suitable effect \"Basic.*\" with maps: Specular\n"},
        {"no technique", {}, "NoTechnique", nullptr, 0, "NoTechnique", nullptr, 0,
         "Can't find valid technique in selected effect NoTechnique\n"},
        // Per light: the technique's passes once per enabled light, after
        // the ambient effect's passes.
        {"omni 3", {kSlotDiffuse}, "Omni.*", nullptr, 3, "OmniDiffuse", "OmniPass", 7, nullptr},
        {"omni 0", {kSlotDiffuse}, "Omni.*", nullptr, 0, "OmniDiffuse", "OmniPass", 1, nullptr},
        {"omni no ambient", {kSlotDiffuse, kSlotDiffuse2}, "Omni.*", nullptr, 2, nullptr, nullptr, 0, nullptr},
        // Metadata chooses the mix effect.
        {"mix", {kSlotDiffuse, kSlotDiffuse2}, nullptr, R"({"diffuseMixMode": "SCREEN", "diffuseMixIndex": 2.9})", 0,
         "MatDiffMix", "Mix", 1, nullptr},
        {"mix lower case", {kSlotDiffuse, kSlotDiffuse2}, nullptr, R"({"diffuseMixMode": "overlay"})", 0, "MatDiffMix",
         "Mix", 1, "Error: Unknown color mix mode: overlay in material mix lower case.\n"},
        {"mix without mode", {kSlotDiffuse, kSlotDiffuse2}, nullptr, R"({"diffuseMixIndex": 1})", 0, nullptr, nullptr,
         0, "mix without mode: FAILED to find suitable effect \"Basic.*\" with maps: Diffuse Diffuse2\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pszName);
        // The log runs on through all cases, so the search for a row's line starts at this mark
        // and cannot hit the output of an earlier row.
        const size_t nMark = g_Log.GetText().size();
        std::vector<int> lightSlots;
        for (int i = 0; i < c.nLights; ++i)
            lightSlots.push_back(i);
        // The lights are in place before the technique is asked for, since the pass count of a
        // per-light material depends on them. Zero lights still installs a light set, an empty
        // one.
        EnableLights(lightSlots);
        Material& material = NewMaterial(c.pszName, c.slots);
        // Pattern and metadata both steer the selection, so they are set before GetTechnique,
        // which carries it out.
        if (c.pszPattern)
            material.SetEffectPattern(c.pszPattern);
        if (c.pszMetadata)
            material.m_Metadata = nlohmann::json::parse(c.pszMetadata);
        Technique* pTechnique = material.GetTechnique();
        // The rebuild flag is cleared by a failed selection as well. That keeps a material without
        // a suitable effect from searching and logging again on each draw.
        EXPECT_FALSE(material.NeedsRebuild());
        const MaterialEffectBinding& binding = material.GetBinding();
        // compare returns 0 for a match, so the negation reads "the name starts with omni". The
        // row without an ambient effect has a null pszEffect and is left out by the first test.
        if (c.pszEffect && !std::string(c.pszName).compare(0, 4, "omni"))
        {
            EXPECT_TRUE(binding.IsPerLight());
        }
        if (c.pszTechnique)
        {
            ASSERT_NE(nullptr, pTechnique);
            // One side is a std::string, so this compares the text and not the addresses.
            EXPECT_EQ(c.pszEffect, binding.m_Effect.GetName());
            EXPECT_EQ(c.pszTechnique, pTechnique->GetName());
        }
        else
        {
            EXPECT_EQ(nullptr, pTechnique);
            // The binding tells the two failures apart: it keeps the name of an effect that merely
            // lacks a technique, and has an empty name when nothing matched.
            EXPECT_EQ(c.pszEffect ? c.pszEffect : "", binding.m_Effect.GetName());
        }
        // For "omni 3" this is 1 + 3 * 2 = 7. Without lights only the ambient pass is left, so the
        // material still draws once.
        EXPECT_EQ(c.nPasses, material.GetPassCount());
        if (c.pszLog)
        {
            EXPECT_NE(std::string::npos, g_Log.GetText().find(c.pszLog, nMark)) << g_Log.GetText().substr(nMark);
        }
        // Nothing is drawn without a technique, and nothing is set.
        const size_t nCalls = CallsTo("SetMaterial").size();
        EXPECT_EQ(c.pszTechnique ? S_OK : E_FAIL, material.Apply(m_pDevice, 0));
        // Counting before and after shows that a successful Apply hands the material to the device
        // exactly once and that a failed one stops before doing so.
        EXPECT_EQ(nCalls + (c.pszTechnique ? 1 : 0), CallsTo("SetMaterial").size());
    }
}

TEST_F(MaterialTest, FailedSelectionLogsOncePerRebuildAndKeepsAnEarlierEffect)
{
    Material& material = NewMaterial("Rock", {kSlotDiffuse});
    // The first selection has to succeed, so that there is an effect to fall back on when the next
    // pattern matches nothing.
    ASSERT_NE(nullptr, material.GetTechnique());
    const size_t nMark = g_Log.GetText().size();
    material.SetEffectPattern("Nothing");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0)); // the earlier effect is set up again
    const std::string strLog = g_Log.GetText().substr(nMark);
    const std::string strLine = "Rock: FAILED to find suitable effect \"Nothing\" with maps: Diffuse\n";
    ASSERT_NE(std::string::npos, strLog.find(strLine));
    // The second search starts one character after the first hit. It relies on the assertion
    // above: without a hit, npos + 1 would wrap to 0 and search the whole text.
    EXPECT_EQ(std::string::npos, strLog.find(strLine, strLog.find(strLine) + 1));
    EXPECT_EQ("BasicDiffuse", material.GetBinding().m_Effect.GetName());
}

TEST_F(MaterialTest, MapVariablesAreWrittenAtSetUpAndAgainOnlyWhenTheMapChanged)
{
    Material& material = NewMaterial("Grass", {kSlotDiffuse});
    Technique* pTechnique = material.GetTechnique();
    ASSERT_NE(nullptr, pTechnique);
    // A reference into the technique itself, so the test can both read what was written and
    // overwrite it to see whether Apply writes again. It would not survive a rebuild of the
    // technique.
    EffectVariable& texture = *pTechnique->GetVariable("Diffuse").pVariable;
    EXPECT_EQ(material.GetMap(kSlotDiffuse)->GetTextures()[0], texture.m_pTexture);
    EXPECT_EQ(TVDWORD, pTechnique->GetVariable("DiffuseAddressU").pVariable->m_Kind);
    EXPECT_EQ(D3DTADDRESS_WRAP, pTechnique->GetVariable("DiffuseAddressU").pVariable->m_dwValue);
    // TextureFactor: the diffuse map's index in the top byte.
    EXPECT_EQ(0xFF000000u, pTechnique->GetVariable("TextureFactor").pVariable->m_dwValue);

    // The null serves as a marker: if Apply rewrote the variables of an unchanged map, the texture
    // would be back afterwards.
    texture.m_pTexture = nullptr;
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0));
    EXPECT_EQ(nullptr, texture.m_pTexture); // unchanged map: not rewritten
    // Adding a texture marks the map as changed, and the next Apply then writes its variables
    // again, which removes the marker.
    material.GetMap(kSlotDiffuse)->AddTexture(NewTexture());
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0));
    EXPECT_EQ(material.GetMap(kSlotDiffuse)->GetTextures()[0], texture.m_pTexture);
}

TEST_F(MaterialTest, FrameVariablesTakeTransformsFogClipPlaneAndLightValues)
{
    Material& material = NewMaterial("Water", {kSlotEnvironment});
    D3DXMATRIX world, view, projection;
    // A translation with a scale after it makes the order of multiplication visible. world * view
    // moves the offset to (2, 4, 6), while the reverse order would leave it at (1, 2, 3).
    D3DXMatrixTranslation(&world, 1.0f, 2.0f, 3.0f);
    D3DXMatrixScaling(&view, 2.0f, 2.0f, 2.0f);
    D3DXMatrixIdentity(&projection);
    m_pCache->SetTransform(D3DTS_WORLD, &world);
    m_pCache->SetTransform(D3DTS_VIEW, &view);
    m_pCache->SetTransform(D3DTS_PROJECTION, &projection);
    m_pCache->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
    const float fStart = 10.0f, fEnd = 30.0f;
    // Fog distances are floats stored in DWORD states, hence Bits; passing 10 directly would be
    // read back as a tiny number.
    m_pCache->SetRenderState(D3DRS_FOGSTART, Bits(fStart));
    m_pCache->SetRenderState(D3DRS_FOGEND, Bits(fEnd));
    m_pCache->SetRenderState(D3DRS_FOGCOLOR, 0x00FF8000);
    m_pCache->SetRenderState(D3DRS_AMBIENT, 0x00336699);
    m_pCache->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    // Apply gives the device this material, which the light products read.
    material.m_D3DMaterial.Diffuse = D3DCOLORVALUE{0.5f, 0.25f, 1.0f, 1.0f};
    material.m_D3DMaterial.Specular = D3DCOLORVALUE{1.0f, 1.0f, 1.0f, 1.0f};
    EnableLights({0, 1});
    // The second light has no linear attenuation and no smoothing distance.
    m_Lights[1]->m_Light.Attenuation1 = 0.0f;
    m_Lights[1]->m_fAttenuationSmooth = 0.0f;
    m_pCache->m_Lights[1].light.Attenuation1 = 0.0f;

    Technique* pTechnique = material.GetTechnique();
    ASSERT_NE(nullptr, pTechnique);
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0));
    Technique& t = *pTechnique;

    D3DXMATRIX expected, product = world * view * projection;
    // The shader constant is expected transposed, so the offset (2, 4, 6) sits in the last column
    // instead of the last row.
    D3DXMatrixTranspose(&expected, &product);
    EXPECT_EQ(expected, t.GetVariable("WorldViewProjectionMatrix").pVariable->m_mValue);
    D3DXMATRIX inverse;
    D3DXMatrixInverse(&inverse, nullptr, &world);
    // The expected value is the plain inverse. Transposing for the shader undoes the transpose in
    // the inverse transpose, so the two cancel out.
    EXPECT_EQ(inverse, t.GetVariable("InverseTransposeWorldMatrix").pVariable->m_mValue);
    // The parts are the fog mode (D3DFOG_LINEAR is 3), the density, 1 / (30 - 10) = 1/20 and the
    // fog end 30. With the reciprocal at hand a shader needs no division.
    EXPECT_EQ(D3DXVECTOR4(3.0f, 1.0f, 1.0f / 20.0f, 30.0f), Vector(t, "FogParams")); // density at its default
    // The colour 0x00FF8000 splits into red 0xFF = 1, green 0x80 = 128/255, blue 0 and alpha 0.
    EXPECT_EQ(D3DXVECTOR4(1.0f, 128.0f / 255.0f, 0.0f, 0.0f), Vector(t, "FogColor"));
    // With clip planes disabled the variable holds a plane that gives 1 for any point, so a shader
    // that clips on negative distances keeps everything.
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 1.0f), Vector(t, "ClipPlane"));
    // From 0x00336699: 0x33 is 51/255 = 0.2, 0x66 is 102/255 = 0.4 and 0x99 is 153/255 = 0.6.
    EXPECT_EQ(D3DXVECTOR4(0.2f, 0.4f, 0.6f, 0.0f), Vector(t, "AmbientColor"));
    EXPECT_EQ(D3DXVECTOR4(0.5f, 0.25f, 1.0f, 1.0f), Vector(t, "MaterialDiffuse"));
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f), Vector(t, "EyePosition")); // no camera
    EXPECT_EQ(2u, t.GetVariable("EnvironmentType").pVariable->m_dwValue);     // no cube texture

    // Single forms: the first enabled slot, and the light of the pass's slot.
    EXPECT_EQ(D3DXVECTOR4(0.0f, 2.0f, 3.0f, 0.0f), Vector(t, "LightPosition"));
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.02f, 0.0f, 2.0f), Vector(t, "LightRangeValues"));
    // The product of light and material, channel by channel: 0.5 * 0.5, 1 * 0.25 and 0.25 * 1 all
    // give 0.25, and alpha is 1 * 1.
    EXPECT_EQ(D3DXVECTOR4(0.25f, 0.25f, 0.25f, 1.0f), Vector(t, "LightMaterialDiffuse"));
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f), Vector(t, "LightMaterialSpecular")); // black light specular
    const D3DXVECTOR4 first = Vector(t, "ShaderLightParameters");
    EXPECT_FLOAT_EQ(-0.01f, first.x);
    EXPECT_FLOAT_EQ(-0.1f, first.y);
    EXPECT_FLOAT_EQ(11.0f, first.z);
    EXPECT_FLOAT_EQ(1.0f / 11.0f, first.w);
    EXPECT_EQ(D3DXVECTOR4(100.0f, 100.0f, 100.0f, 100.0f), Vector(t, "LightRange"));
    EXPECT_EQ(D3DXVECTOR4(0.0f, -1.0f, 0.0f, 0.0f), Vector(t, "LightDirection"));

    // A geometry object switched the first light off: the second one, without
    // linear attenuation or smoothing distance, still gives finite values.
    m_pCache->m_Lights[0].bEnabled = 0;
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0));
    EXPECT_EQ(D3DXVECTOR4(1.0f, 2.0f, 3.0f, 0.0f), Vector(t, "LightPosition"));
    EXPECT_EQ(1.0e6f, Vector(t, "LightRangeValues").w);
    const D3DXVECTOR4 parameters = Vector(t, "ShaderLightParameters");
    EXPECT_FLOAT_EQ(-0.01f, parameters.x);
    // The smoothing distance is 0, so both quotients by it are held at one million instead of
    // becoming infinite. The third part is then that limit plus 1, in step with 1 + 100/10 = 11
    // for the first light.
    EXPECT_EQ(-1.0e6f, parameters.y);
    EXPECT_EQ(1.0e6f + 1.0f, parameters.z);
    EXPECT_TRUE(std::isfinite(parameters.w) && parameters.w > 0.0f);
}

TEST_F(MaterialTest, LightArraysFillTheirCapacityFromTheScenesLights)
{
    m_Storage.Add("BasicLightArray.xml",
                  EffectText("BasicLightArray", {"Light"}, "Arrays",
                             {R"(<VertexShaderConstant Type="Float4Array" ArraySize="4" Value="Variable:LightPosition"/>
<VertexShaderConstant Type="Float4Array" ArraySize="4" Value="Variable:LightRangeValues"/>
<VertexShaderConstant Type="Float4Array" ArraySize="4" Value="Variable:LightMaterialDiffuse"/>)"}));
    Material& material = NewMaterial("Lamp", {kSlotLight});
    // Two lights against an array of four leaves two entries without a light, which shows how each
    // variable treats the rest of its array.
    EnableLights({0, 1});
    ASSERT_NE(nullptr, material.GetTechnique());
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 0));
    Technique& t = *material.GetTechnique();
    const EffectVariable& positions = *t.GetVariable("LightPosition").pVariable;
    ASSERT_EQ(4u, positions.m_nFloat4Count);
    // In the array form w tells used from unused entries: 1 here for a light, 0 for the fillers
    // below. The single form has w = 0 even for a real light.
    EXPECT_EQ(D3DXVECTOR4(1.0f, 2.0f, 3.0f, 1.0f), positions.m_pFloat4Array[1]);
    // Entries without a light are put as far away as a float allows, so a shader that loops over
    // all four gets a defined position from them.
    EXPECT_EQ(D3DXVECTOR4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f), positions.m_pFloat4Array[2]);
    EXPECT_EQ(D3DXVECTOR4(FLT_MAX, FLT_MAX, FLT_MAX, 0.0f), positions.m_pFloat4Array[3]);
    // Range values are not padded: the count is the number of lights, while positions and colours
    // fill all four entries.
    EXPECT_EQ(2u, t.GetVariable("LightRangeValues").pVariable->m_nFloat4Count);
    const EffectVariable& diffuse = *t.GetVariable("LightMaterialDiffuse").pVariable;
    ASSERT_EQ(4u, diffuse.m_nFloat4Count);
    EXPECT_EQ(D3DXVECTOR4(0.5f, 1.0f, 0.25f, 1.0f), diffuse.m_pFloat4Array[0]); // white device material
    // A filler entry is black, so it adds nothing when a shader sums over the whole array.
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f), diffuse.m_pFloat4Array[3]);
}

TEST_F(MaterialTest, HostileEffectsAreRefusedAndTheMaterialStillDraws)
{
    // An array size of -1 once wrapped to four billion registers, and the
    // first draw filled that many light positions.
    m_Storage.Add("BasicLightArray.xml",
                  EffectText("BasicLightArray", {"Light"}, "Arrays",
                             {R"(<VertexShaderConstant Type="Float4Array" ArraySize="-1" Value="Variable:LightPosition"/>
<VertexShaderConstant Type="Float4Array" ArraySize="100000000" Value="Variable:LightMaterialDiffuse"/>)"}));
    // A block that reads a new name on every run (the clock's) once kept
    // the material evaluating for good.
    m_Storage.Add("BasicDiffuseSpecular.xml",
                  "<Effect>\n<Name>BasicDiffuseSpecular</Name>\n"
                  "<Condition><Texture>Diffuse</Texture><Texture>Specular</Texture></Condition>\n"
                  "<Technique><Name>Clock</Name><Pass><lua>local c = os.clock() while os.clock() == c do end "
                  "print(Variable['t' .. os.clock()])</lua></Pass></Technique></Effect>");
    Material& lamp = NewMaterial("Lamp", {kSlotLight});
    Material& clock = NewMaterial("Clock", {kSlotDiffuse, kSlotSpecular});
    EnableLights({0, 1});
    const size_t nMark = g_Log.GetText().size();
    // Applying twice shows that the refused constants do not come back on a later draw and that
    // the material keeps drawing without them.
    EXPECT_EQ(S_OK, lamp.Apply(m_pDevice, 0));
    EXPECT_EQ(S_OK, lamp.Apply(m_pDevice, 0));
    // Both sizes lie outside 0 to 256, so neither constant is kept and the pass has an empty list.
    EXPECT_TRUE(lamp.GetTechnique()->GetPasses().at(0).m_VertexShaderConstants.empty());
    // The loop in the block waits until the clock moves, so each run reads a name the run before
    // did not know and the set of variables never settles. That this call returns at all depends
    // on the limit of 8 evaluations named in the log line below.
    EXPECT_EQ(S_OK, clock.Apply(m_pDevice, 0));
    ASSERT_NE(nullptr, clock.GetTechnique());
    const std::string strLog = g_Log.GetText().substr(nMark);
    EXPECT_NE(std::string::npos, strLog.find("Error in VertexShaderConstant->ArraySize: Find -1; Expected Integer "
                                             "from 0 to 256\n"))
        << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Error: meta effect BasicDiffuseSpecular.xml of material Clock still "
                                             "reads new variables after 8 evaluations; its last text is used\n"))
        << strLog;
}

TEST_F(MaterialTest, PerLightPassesMapToTheEnabledSlotsWithDepthStates)
{
    Material& material = NewMaterial("Torch", {kSlotDiffuse});
    material.SetEffectPattern("Omni.*");
    // The gaps between the slots matter: a pass has to be mapped to the enabled slot itself, not
    // to the light's position in a list.
    EnableLights({0, 2, 5});
    ASSERT_EQ(7, material.GetPassCount());
    MaterialEffectBinding& binding = material.GetBinding();
    // Pass 0 is the ambient one, and its -1 is a placeholder that is not compared. After it, pass
    // n belongs to enabled light (n - 1) / 2 and runs technique pass (n - 1) % 2. Pass 4, for
    // example, gives light 1, which is slot 2, and technique pass 1.
    const int expectedSlots[7] = {-1, 0, 0, 2, 2, 5, 5};
    const int expectedIndex[7] = {0, 0, 1, 0, 1, 0, 1};
    Technique& t = *material.GetTechnique();
    for (int n = 0; n < 7; ++n)
    {
        SCOPED_TRACE(n);
        if (n > 0)
        {
            EXPECT_EQ(expectedSlots[n], binding.LightSlotForPass(n));
        }
        EXPECT_EQ(expectedIndex[n], binding.PassIndexForPass(n));
        // Each pass is checked between a push and a pop of the states, so the depth settings of
        // one pass cannot carry over and make the next check succeed.
        m_pCache->PushStates();
        EXPECT_EQ(S_OK, material.Apply(m_pDevice, n));
        // Only the ambient pass writes depth. The light passes draw the same surface over it and
        // get a depth bias instead, whose float is compared by its bits.
        EXPECT_EQ(n == 0 ? TRUE : FALSE, m_pCache->GetRenderState(D3DRS_ZWRITEENABLE));
        const float fBias = n == 0 ? 0.0f : Material::GetMultipassDepthBias();
        EXPECT_EQ(Bits(fBias), m_pCache->GetRenderState(D3DRS_DEPTHBIAS));
        if (n > 0)
        {
            EXPECT_EQ(float(expectedSlots[n]), Vector(t, "LightPosition").x);
        }
        else
            EXPECT_EQ(D3DTA_TFACTOR, m_pCache->GetTextureStageState(0, D3DTSS_COLORARG2));
        m_pCache->PopStates();
    }
    // A pass beyond the enabled lights is drawn with the last light's values.
    const size_t nMark = g_Log.GetText().size();
    // Pass 7 would need a fourth light, since (7 - 1) / 2 = 3, and only lights 0 to 2 exist. Apply
    // still succeeds, but it logs the missing light.
    EXPECT_EQ(S_OK, material.Apply(m_pDevice, 7));
    EXPECT_NE(std::string::npos,
              g_Log.GetText().find("FAILED to setup advanced lighting technique: can't find any light source for "
                                   "material Torch.\n",
                                   nMark));
}

TEST_F(MaterialTest, MetaEffectsAreInstancedOncePerValuesAndTheAmbientOneNeverInTheLibrary)
{
    // The index need not be an integer in the JSON: 2.9 is cut to 2 and true counts as 1, as the
    // factors expected below show.
    const char kScreen[] = R"({"diffuseMixMode": "SCREEN", "diffuseMixIndex": 2.9})";
    const char kAdd[] = R"({"diffuseMixMode": "ADD", "diffuseMixIndex": true})";
    Material& first = NewMaterial("First", {kSlotDiffuse, kSlotDiffuse2});
    Material& second = NewMaterial("Second", {kSlotDiffuse, kSlotDiffuse2});
    Material& third = NewMaterial("Third", {kSlotDiffuse, kSlotDiffuse2});
    first.m_Metadata = nlohmann::json::parse(kScreen);
    second.m_Metadata = nlohmann::json::parse(kScreen);
    third.m_Metadata = nlohmann::json::parse(kAdd);
    // Asking for the technique builds the instance. The mix effect prints one render state, so the
    // first entry carries the encoded values. A missing technique returns a number that fits none
    // of the expected ones, so the check fails without following a null pointer.
    auto factor = [](Material& material) {
        const Technique* pTechnique = material.GetTechnique();
        return pTechnique ? pTechnique->GetPasses().at(0).m_RenderStates.at(0).pVariable->m_dwValue : 0xDEADu;
    };
    // SCREEN has type 5, so with index 2 the state is 5 * 16 + 2 = 82. ADD has type 3 and with
    // index 1 gives 49.
    EXPECT_EQ(5u * 16 + 2, factor(first));
    EXPECT_EQ(5u * 16 + 2, factor(second));
    EXPECT_EQ(3u * 16 + 1, factor(third));
    EffectManager& library = *g_pEffectManager;
    // An instance is looked up by its file name together with the values it was built from, so the
    // two mixes exist side by side in the library.
    EXPECT_NE(nullptr, library.FindMetaEffectInstance("MatDiffMix.xml", {{"MatDiffMixType", 5}, {"MatDiffMixIndex", 2}}));
    EXPECT_NE(nullptr, library.FindMetaEffectInstance("MatDiffMix.xml", {{"MatDiffMixType", 3}, {"MatDiffMixIndex", 1}}));
    // A used variable set to its own value does not mark for rebuild; a new one does.
    second.SetMaterialVariable("MatDiffMixType", 5);
    EXPECT_FALSE(second.NeedsRebuild());
    second.SetMaterialVariable("Unused", 7);
    EXPECT_FALSE(second.NeedsRebuild());
    second.SetMaterialVariable("MatDiffMixType", 1);
    EXPECT_TRUE(second.NeedsRebuild());

    // Two per-light materials whose light maps read other coordinate sets
    // each draw their ambient pass with their own set.
    Material& nearMaterial = NewMaterial("Near", {kSlotDiffuse, kSlotLight});
    Material& farMaterial = NewMaterial("Far", {kSlotDiffuse, kSlotLight});
    ScenePack::TextureMap entry;
    // The trailing underscore is added by protobuf, because typename is a C++ keyword.
    entry.set_typename_("Light");
    entry.set_texcoordchannel(1);
    // The name given by NewTexture to the first unnamed texture of this test, so the map finds it
    // in the cache although the image table is empty.
    entry.add_texture("texture0");
    farMaterial.GetMap(kSlotLight)->LoadFromScenePack(entry, MapImageTable(), *m_pTextures);
    for (Material* pMaterial : {&nearMaterial, &farMaterial})
        pMaterial->SetEffectPattern("Omni.*");
    EnableLights({0});
    // One ambient pass and one pass of OmniDiffuseLight for the single light.
    ASSERT_EQ(2, nearMaterial.GetPassCount());
    ASSERT_EQ(2, farMaterial.GetPassCount());
    // Reads the ambient technique held by the material's own binding. Its only stage state is the
    // coordinate index that the block printed from LightTexCoordIndex.
    auto ambientCoordinates = [](Material& material) {
        return material.GetBinding().GetAmbientTechnique().GetPasses().at(0).m_TextureStageStates.at(0).pVariable->m_dwValue;
    };
    EXPECT_EQ(0u, ambientCoordinates(nearMaterial));
    EXPECT_EQ(1u, ambientCoordinates(farMaterial));
    const Effect* pLibraryAmbient = nearMaterial.GetBinding().GetAmbientEffect();
    ASSERT_NE(nullptr, pLibraryAmbient);
    EXPECT_TRUE(pLibraryAmbient->m_Techniques.empty()); // the library's own stays uncompiled
}

TEST_F(MaterialTest, LibraryUpdatesOfItsEffectMarkTheMaterialForRebuild)
{
    Material& material = NewMaterial("Mud", {kSlotDiffuse});
    ASSERT_NE(nullptr, material.GetTechnique());
    // A fresh object that is not the one the material uses. The notification is matched by effect
    // name alone, so an update named "BasicDiffuse" reaches the material although the pointer
    // differs.
    auto other = std::make_shared<Effect>();
    other->SetName("Basic");
    g_pEffectManager->NotifyObservers(other);
    EXPECT_FALSE(material.NeedsRebuild());
    other->SetName("BasicDiffuse");
    g_pEffectManager->NotifyObservers(other);
    EXPECT_TRUE(material.NeedsRebuild());
}

// Adds helpers that build a scene-pack message piece by piece and load it, so each test states
// only the maps and fields it is about.
class MaterialFromPackTest : public MaterialTest
{
protected:
    ScenePack::Material Message(const std::string& strName)
    {
        ScenePack::Material message;
        message.set_name(strName);
        // The mutable accessors create the sub-message and return a pointer that the message keeps
        // owning. The channels get different values, so a mix-up of red, green and blue would
        // show.
        for (ScenePack::Color* pColor : {message.mutable_diffuse(), message.mutable_ambient(),
                                         message.mutable_specular(), message.mutable_emissive()})
        {
            pColor->set_r(0.25f);
            pColor->set_g(0.5f);
            pColor->set_b(0.75f);
            pColor->set_a(1.0f);
        }
        message.set_power(8.0f);
        message.set_twosided(false);
        return message;
    }
    void AddMap(ScenePack::Material& message, const char* pszType, const char* pszTexture, int nAddressModes = 0)
    {
        // The new entry lives inside the message and is filled in place, so nothing has to be
        // added back afterwards.
        ScenePack::TextureMap& entry = *message.add_texturemap();
        entry.set_typename_(pszType);
        entry.set_texcoordchannel(0);
        entry.set_addressmodes(nAddressModes);
        entry.add_texture(pszTexture);
    }
    std::unique_ptr<Material> Load(const ScenePack::Material& message)
    {
        // The image table is empty, so a map's texture has to be in m_pTextures already, under the
        // right name and map id.
        return Material::FromScenePack(message, MapImageTable(), *m_pTextures);
    }
};

TEST_F(MaterialFromPackTest, BuildsColoursMapsAndMetadataAndReportsWhatItCannotUse)
{
    // Textures the maps find in the scene's cache, by name and map id.
    for (int nId : {0, 4, 5, 6, 7})
        NewTexture("rock.png", nId);
    // A merged alpha map is kept under the diffuse name followed by its own.
    NewTexture("rock.pngrock.png", 7);

    ScenePack::Material message = Message("Rock");
    AddMap(message, "Diffuse", "rock.png");
    AddMap(message, "Alpha", "rock.png");
    // Projection and Specular are names that MapKindFromTypeName knows, yet a material from a
    // message refuses them just like the unknown "Shiny", with the same log line.
    AddMap(message, "Projection", "rock.png");
    AddMap(message, "Specular", "rock.png");
    AddMap(message, "Shiny", "rock.png");
    std::unique_ptr<Material> pMaterial = Load(message);
    EXPECT_EQ("Rock", pMaterial->GetName());
    EXPECT_EQ(0.75f, pMaterial->m_D3DMaterial.Emissive.b);
    EXPECT_EQ(8.0f, pMaterial->m_D3DMaterial.Power);
    EXPECT_EQ(0, pMaterial->m_nAlphaRef);
    EXPECT_EQ(0, pMaterial->m_bTwoSided);
    EXPECT_TRUE(pMaterial->m_Metadata.is_null());
    // Loading only records the maps and values. The effect is chosen later, at the first
    // GetTechnique.
    EXPECT_TRUE(pMaterial->NeedsRebuild());
    EXPECT_TRUE(pMaterial->IsMapPresent(kSlotDiffuse));
    EXPECT_TRUE(pMaterial->IsMapPresent(kSlotAlpha));
    EXPECT_FALSE(pMaterial->IsMapPresent(kSlotDiffuseAlpha));
    for (const char* pszType : {"Projection", "Specular", "Shiny"})
        EXPECT_NE(std::string::npos,
                  LogSinceStart().find(std::string("ERROR: material Rock, unknown map id ") + pszType + "\n"));
    // The comma operator runs GetTechnique first, so the selection is done before the name is read
    // from the binding.
    EXPECT_EQ("BasicDiffuseAlpha", (pMaterial->GetTechnique(), pMaterial->GetBinding().m_Effect.GetName()));
    // One-sided: counter-clockwise culling.
    EXPECT_EQ(S_OK, pMaterial->Apply(m_pDevice, 0));
    EXPECT_EQ(static_cast<DWORD>(D3DCULL_CCW), m_pCache->GetRenderState(D3DRS_CULLMODE));

    // Bit 1 of the diffuse entry merges the alpha map into it.
    ScenePack::Material merged = Message("Leaves");
    merged.set_alpharef(128);
    merged.set_metadata("{not json");
    // The value 2 has only bit 1 set. The Alpha entry that follows then produces no map of its
    // own: both slots stay empty and DiffuseAlpha takes their place, with the texture stored under
    // the joined name and id 7.
    AddMap(merged, "Diffuse", "rock.png", 2);
    AddMap(merged, "Alpha", "rock.png");
    AddMap(merged, "Environment", "rock.png");
    pMaterial = Load(merged);
    EXPECT_FALSE(pMaterial->IsMapPresent(kSlotDiffuse));
    EXPECT_FALSE(pMaterial->IsMapPresent(kSlotAlpha));
    EXPECT_TRUE(pMaterial->IsMapPresent(kSlotDiffuseAlpha));
    EXPECT_TRUE(pMaterial->IsMapPresent(kSlotEnvironment));
    EXPECT_EQ(128, pMaterial->m_nAlphaRef);
    // Metadata that cannot be parsed is logged and left null, and the rest of the material is
    // loaded as usual.
    EXPECT_TRUE(pMaterial->m_Metadata.is_null());
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error: metadata of material Leaves is not valid JSON"));

    // The metadata's "effect" names the effect the material asks for; one
    // that is no name is logged and the maps choose, as without it.
    for (const char* pszEffect : {"\"GroundDetailLight\"", "3", "\"\""})
    {
        ScenePack::Material chosen = Message("Ground");
        // The values go into the JSON text raw, quotes included, which gives a string, a number
        // and an empty string in turn.
        chosen.set_metadata(std::string("{\"effect\": ") + pszEffect + "}");
        AddMap(chosen, "Diffuse", "rock.png");
        pMaterial = Load(chosen);
        // Looks at the character after the opening quote. It is G only for the real name; for "3"
        // it is the string's terminator and for the empty name the closing quote, so the index
        // stays in bounds.
        const bool bNamed = pszEffect[1] == 'G';
        EXPECT_EQ(bNamed ? "GroundDetailLight" : "Basic.*", pMaterial->GetBinding().m_strPattern) << pszEffect;
        // Both sides are bools: the error line has to appear exactly when the value is not a
        // usable name. The line contains the value, so the rows cannot match each other's output.
        EXPECT_EQ(!bNamed, LogSinceStart().find(std::string("Error: effect ") + pszEffect +
                                                " of material Ground is not an effect's name") != std::string::npos)
            << pszEffect;
    }

    // Defaults of the other constructors.
    std::unique_ptr<Material> pCreated(Material::Create());
    EXPECT_EQ(0.0f, pCreated->m_D3DMaterial.Diffuse.r);
    EXPECT_EQ(0.0f, pCreated->m_D3DMaterial.Ambient.a);
    EXPECT_EQ(1, pCreated->m_bTwoSided);
    Material plain;
    EXPECT_EQ(1.0f, plain.m_D3DMaterial.Diffuse.g);
    EXPECT_EQ(1.0f, plain.m_D3DMaterial.Ambient.r);
}

// The scenery tiles light maps with a fixed animation: only a scale, handed
// on as a two-coordinate texture transform once it changes; a map without a
// texture keeps the identity.
TEST_F(MaterialTest, LightMapTilingBecomesItsTextureTransform)
{
    Material material;
    Map* pLightMap = material.GetMap(kSlotLight);
    // The last two entries are the scales along u and v, 30 and 2, and the zeros before them leave
    // out any movement or rotation.
    const float tiling[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 30.0f, 2.0f};
    pLightMap->SetUVAnimation(tiling, 0.0);
    pLightMap->Update();
    EXPECT_EQ(1.0f, pLightMap->GetTransform()._11) << "no texture: nothing to transform";
    EXPECT_EQ(static_cast<DWORD>(D3DTTFF_DISABLE), pLightMap->GetTextureTransformFlags());

    pLightMap->AddTexture(NewTexture());
    // Adding a texture marks the map as changed by itself. Clearing that first makes sure the flag
    // checked below comes from Update.
    pLightMap->ClearChanged();
    pLightMap->Update();
    const D3DXMATRIX& transform = pLightMap->GetTransform();
    EXPECT_FLOAT_EQ(30.0f, transform._11);
    EXPECT_FLOAT_EQ(2.0f, transform._22);
    EXPECT_FLOAT_EQ(0.0f, transform._12);
    EXPECT_FLOAT_EQ(0.0f, transform._21);
    // For two coordinates the offset sits in the third row of the matrix, so zeros here mean the
    // tiling does not shift the map.
    EXPECT_FLOAT_EQ(0.0f, transform._31);
    EXPECT_FLOAT_EQ(0.0f, transform._32);
    EXPECT_TRUE(pLightMap->IsChanged());
    EXPECT_EQ(static_cast<DWORD>(D3DTTFF_COUNT2), pLightMap->GetTextureTransformFlags());

    pLightMap->ClearChanged();
    pLightMap->Update();
    EXPECT_FALSE(pLightMap->IsChanged()) << "an unchanged tiling is not handed on again";
}

TEST(MapKindTest, NamesAreExactAndOthersAreEleven)
{
    // The position in this list is the expected return value, so the order is part of the test. A
    // name that is not in it gives 11, one past the last index, and case counts: "diffuse" is not
    // "Diffuse".
    const char* names[] = {"Diffuse", "Diffuse2", "Diffuse3", "Bump", "Environment", "Alpha",
                           "Light", "DiffuseAlpha", "EnvAlpha", "Projection", "Specular"};
    for (int i = 0; i < 11; ++i)
    {
        EXPECT_EQ(i, MapKindFromTypeName(names[i]));
    }
    EXPECT_EQ(11, MapKindFromTypeName("diffuse"));
    EXPECT_EQ(11, MapKindFromTypeName(""));
}

} // namespace
