// The effect model: the kind rule of variables, technique copies with
// variables of their own, tuning of vector components, and exactly the
// device calls Pass::Apply makes.
#include <cstring>

#include <gtest/gtest.h>

#include "Effects/Material.h"
#include "Effects/MaterialEffectBinding.h"
#include "Engine/Effect.h"
#include "Graphics/FakeDeviceTest.h"
#include "Utils/TuningControl.h"

namespace
{

// Widens the enum to the 64-bit type in which the fake device records arguments, so that it can
// stand in a braced list beside plain numbers.
uint64_t Arg(D3DTEXTURESTAGESTATETYPE type) { return static_cast<uint64_t>(type); }

// SetDWORD comes first and fixes the kind; the vector and the texture that follow are dropped
// without touching their fields. The made-up texture address is harmless here because it is never
// stored.
TEST(EffectVariableTest, TakesTheKindOfTheFirstTypedValueAndIgnoresOthers)
{
    EffectVariable variable("SpecularPow", "Basic");
    EXPECT_EQ(TVUndefined, variable.m_Kind);
    EXPECT_EQ(1.0f, variable.m_mValue._11); // identity until set
    variable.SetDWORD(7);
    variable.SetVector(D3DXVECTOR4(1, 2, 3, 4));
    variable.SetTexture(reinterpret_cast<IDirect3DBaseTexture9*>(0x1234));
    EXPECT_EQ(TVDWORD, variable.m_Kind);
    EXPECT_EQ(7u, variable.m_dwValue);
    EXPECT_EQ(0.0f, variable.m_vValue.x);
    EXPECT_EQ(nullptr, variable.m_pTexture);
}

// The capacity counts whole float4 vectors: ten are offered where eight fit, so eight are kept and
// the log line names the effect and the variable. Unlike the single-value setters, SetFloat4Array
// changes the kind even after SetDWORD has fixed it.
TEST_F(FakeDeviceTest, Float4ArrayLargerThanItsRoomIsCutAfterALogLine)
{
    EffectVariable variable("LightPositions", "Moon");
    variable.SetDWORD(3);
    variable.m_nFloat4Capacity = 8;
    const D3DXVECTOR4 values[10];
    variable.SetFloat4Array(values, 10);
    EXPECT_EQ(TVVectorArray, variable.m_Kind); // whatever it was
    EXPECT_EQ(8u, variable.m_nFloat4Count);
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("Error: constant float4 vector array too big (10 > 8) [Moon: LightPositions]\n"));
}

// A copied technique must be tunable without changing its source, so named variables are
// duplicated and the copied passes are pointed to the duplicates.
TEST(TechniqueTest, CopyOwnsItsVariablesButSharesPrivateOnes)
{
    Technique source;
    source.SetEffectName("Basic");
    Pass pass;
    EffectVariablePtr pFactor = source.GetTypedVariable("Factor", 0, "", "", "", "").pVariable;
    pFactor->SetDWORD(5);
    pass.AddRenderState(D3DRS_TEXTUREFACTOR, 0, pFactor);
    // A literal state has no named variable behind it. Nobody can set it by name, so source and
    // copy can share whatever the pass holds for it.
    pass.AddRenderState(D3DRS_LIGHTING, TRUE, nullptr);
    source.AddPass(pass);

    Technique copy(source);
    EXPECT_NE(source.GetSerialNumber(), copy.GetSerialNumber());
    EffectVariablePtr pCopyFactor = copy.GetVariable("Factor").pVariable;
    ASSERT_NE(pFactor, pCopyFactor);
    EXPECT_EQ("Factor", pCopyFactor->m_strName);
    EXPECT_EQ("Basic", pCopyFactor->m_strEffectName);
    pCopyFactor->SetDWORD(9);
    EXPECT_EQ(5u, pFactor->m_dwValue);
    // Without this rewiring the copy's pass would still read the source's variable, and the 9 set
    // on the copy would never be applied.
    EXPECT_EQ(pCopyFactor, copy.GetPasses()[0].m_RenderStates[0].pVariable);
    EXPECT_EQ(source.GetPasses()[0].m_RenderStates[1].pVariable, copy.GetPasses()[0].m_RenderStates[1].pVariable);
    EXPECT_TRUE(copy.IsUsedByPass("Factor"));
}

TEST(TechniqueTest, EffectTakesTechniquesUnderItsNameAtThatMoment)
{
    Effect effect;
    effect.SetName("Basic");
    Technique technique;
    // Fetched before the technique belongs to an effect, so its effect name is still empty.
    // AddTechnique stores a copy and stamps the name on that copy only, which the last expectation
    // confirms.
    EffectVariablePtr pVariable = technique.GetVariable("Diffuse").pVariable;
    effect.AddTechnique(technique);
    effect.SetName("Renamed");
    EXPECT_EQ("Basic", effect.m_Techniques[0].GetEffectName());
    EXPECT_EQ("Basic", effect.m_Techniques[0].GetVariable("Diffuse").pVariable->m_strEffectName);
    EXPECT_EQ("", pVariable->m_strEffectName); // the source stays as it was
}

// Traces a tuning change from its key, "Mat_1." plus the component name, through the material to
// the variable in the current technique. Each component name stands for one slot of the vector, in
// the order r, g, b, a.
TEST(TechniqueTest, TunedComponentsReachOnlyVectorsThatAPassDeclared)
{
    TuningControl tuning;
    Technique technique;
    // The blank third name leaves component b untunable: no key is made for it, and its value
    // stays 0.
    technique.GetTypedVariable("Glow", 0, "Glow.r", "Glow.g", "", "Glow.a");
    technique.GetTypedVariable("Count", 0, "Count", "", "", "").pVariable->SetDWORD(4);
    // Created by name only, so no pass has said that it is a vector; tuning must not give it a
    // kind.
    technique.GetVariable("Undeclared");
    Material material;
    // The material looks for tuned variables in its binding's current technique, so this has to be
    // set before any change is notified.
    material.GetBinding().m_pCurrentTechnique = &technique;
    material.m_bRebuild = false;
    technique.BindTuningValues(&material, tuning, "Mat_1.");
    tuning.NotifyChange("Mat_1.Glow.g", 0.5f);
    tuning.NotifyChange("Mat_1.Glow.a", 0.25f);
    tuning.NotifyChange("Mat_1.Count", 2.0f);
    // Called directly because this variable has no component names and therefore no key through
    // which a notification could come.
    material.OnTuningValueChanged("Undeclared", 0, 1.0f);

    const EffectVariable& glow = *technique.GetVariable("Glow").pVariable;
    EXPECT_EQ(TVVector, glow.m_Kind);
    // Slot 1 (g) received 0.5 and slot 3 (a) 0.25; the two slots not notified keep 0.
    EXPECT_EQ(D3DXVECTOR4(0.0f, 0.5f, 0.0f, 0.25f), glow.m_vValue);
    EXPECT_EQ(4u, technique.GetVariable("Count").pVariable->m_dwValue); // a DWORD stays as it is
    EXPECT_EQ(TVUndefined, technique.GetVariable("Undeclared").pVariable->m_Kind);
    EXPECT_TRUE(tuning.HasKey("Mat_1.Glow.r"));
    EXPECT_FALSE(tuning.HasKey("Mat_1.Glow.b"));
}

class PassApplyTest : public FakeDeviceTest
{
protected:
    // Reduces the recorded calls to their method names, so a test can compare the whole order at
    // once and look at arguments separately.
    std::vector<std::string> Methods() const
    {
        std::vector<std::string> methods;
        for (const FakeCall& call : m_pDevice->Calls())
            methods.push_back(call.method);
        return methods;
    }
};

// Checks the order as well as the content of the calls: render states, stage states, sampler
// states, textures, the closing of the next stage, transforms, and last the pixel shader.
TEST_F(PassApplyTest, FixedFunctionPassMakesExactlyTheExpectedCalls)
{
    Technique technique;
    EffectVariablePtr pTexture = technique.GetVariable("DiffuseTexture").pVariable;
    EffectVariablePtr pMatrix = technique.GetVariable("DiffuseTransformMatrix").pVariable;
    D3DXMATRIX scale;
    D3DXMatrixScaling(&scale, 2, 2, 1);
    pMatrix->SetMatrix(scale);
    // A made-up address; the fake device only records it, so it serves as a mark to find again in
    // the arguments.
    pTexture->SetTexture(reinterpret_cast<IDirect3DBaseTexture9*>(0x5000));

    Pass pass;
    pass.AddRenderState(D3DRS_LIGHTING, FALSE, nullptr);
    pass.AddTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X, nullptr);
    pass.AddSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP, nullptr);
    pass.AddTexture(0, pTexture);
    pass.AddTransform(D3DTS_TEXTURE0, pMatrix);
    pass.AddTransform(D3DTS_VIEW, nullptr); // identity
    // The cache is filled with values that differ from what the pass will ask for. Otherwise it
    // could hold back the calls that close stage 1, and an identity view could not be told from
    // one never set.
    m_pCache->SetTransform(D3DTS_VIEW, &scale);
    m_pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    m_pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    m_pDevice->ClearCalls();

    pass.Apply();
    const std::vector<std::string> expected = {"SetRenderState", "SetTextureStageState", "SetSamplerState",
                                               "SetTexture", "SetTextureStageState", "SetTextureStageState",
                                               "SetTexture", "SetTransform", "SetTransform", "SetPixelShader"};
    ASSERT_EQ(expected, Methods());
    const std::vector<FakeCall>& calls = m_pDevice->Calls();
    EXPECT_EQ((std::vector<uint64_t>{D3DRS_LIGHTING, FALSE}), calls[0].args);
    EXPECT_EQ((std::vector<uint64_t>{0, Arg(D3DTSS_COLOROP), D3DTOP_MODULATE2X}), calls[1].args);
    EXPECT_EQ((std::vector<uint64_t>{0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}), calls[2].args);
    EXPECT_EQ((std::vector<uint64_t>{0, 0x5000}), calls[3].args);
    // Stage 1 ends the cascade.
    EXPECT_EQ((std::vector<uint64_t>{1, Arg(D3DTSS_COLOROP), D3DTOP_DISABLE}), calls[4].args);
    EXPECT_EQ((std::vector<uint64_t>{1, Arg(D3DTSS_ALPHAOP), D3DTOP_DISABLE}), calls[5].args);
    EXPECT_EQ((std::vector<uint64_t>{1, 0}), calls[6].args);
    EXPECT_EQ(0, std::memcmp(&scale, &m_pDevice->m_Transforms.at(D3DTS_TEXTURE0), sizeof(scale)));
    // The view held a scale with _11 = 2 before, so 1 here shows that a transform without a
    // variable really writes the identity.
    EXPECT_EQ(1.0f, m_pDevice->m_Transforms.at(D3DTS_VIEW)._11);
    // A pass without a pixel shader sets a null one, so a shader left by an earlier pass cannot
    // stay active.
    EXPECT_EQ((std::vector<uint64_t>{0}), calls[9].args);

    // Applied again, the cache lets only the non-state calls through.
    m_pDevice->ClearCalls();
    // Of the ten calls, one render state, three stage states and one sampler state now match the
    // cache and are dropped, which leaves five. Textures, transforms and the pixel shader go to
    // the device every time.
    pass.Apply();
    const std::vector<std::string> again = {"SetTexture", "SetTexture", "SetTransform", "SetTransform",
                                            "SetPixelShader"};
    EXPECT_EQ(again, Methods());
}

// Fixed-function stages run in a cascade until one is disabled, so the stage after the last one
// used must be closed: a pass that uses stage 3 closes 4, and an empty pass closes 0. Stage 7 is
// the last of the eight, so nothing is left to close after it.
TEST_F(PassApplyTest, ClosesTheStageAfterTheHighestOneUsed)
{
    struct Case
    {
        int stage; // -1: no stage entry
        int closed; // -1: none
    } cases[] = {{-1, 0}, {0, 1}, {3, 4}, {7, -1}};
    for (const Case& c : cases)
    {
        Pass pass;
        // A sampler state is enough to make a stage count as used; no texture is needed.
        if (c.stage >= 0)
            pass.AddSamplerState(static_cast<DWORD>(c.stage), D3DSAMP_MAGFILTER, D3DTEXF_POINT, nullptr);
        // The previous round left one stage disabled, so all eight are opened again before each
        // case.
        for (DWORD stage = 0; stage < 8; ++stage)
            m_pCache->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_pDevice->ClearCalls();
        pass.Apply();
        // The pass has no textures of its own, so a SetTexture call can come only from closing a
        // stage.
        const std::vector<FakeCall> textures = CallsTo("SetTexture");
        if (c.closed < 0)
        {
            EXPECT_TRUE(textures.empty()) << "stage " << c.stage;
            continue;
        }
        ASSERT_EQ(1u, textures.size()) << "stage " << c.stage;
        EXPECT_EQ((std::vector<uint64_t>{static_cast<uint64_t>(c.closed), 0}), textures[0].args);
        // The fake device keys its stage states with the stage in the upper 32 bits and the state
        // type in the lower ones.
        EXPECT_EQ(static_cast<DWORD>(D3DTOP_DISABLE),
                  m_pDevice->m_TextureStageStates.at(static_cast<uint64_t>(c.closed) << 32 | D3DTSS_COLOROP));
    }
}

// Each pixel shader carries a match value and the variable to compare it with. With SpecularPow at
// 1 the first is taken, at 0 the second, and at 2 none, in which case a null shader is set and no
// pixel constants are sent.
TEST_F(PassApplyTest, ShaderVariantsAreChosenByTheirMatchVariable)
{
    Technique technique;
    EffectVariablePtr pPow = technique.GetVariable("SpecularPow").pVariable;
    pPow->SetDWORD(0);
    EffectVariablePtr pColour = technique.GetVariable("Colour").pVariable;
    pColour->SetVector(D3DXVECTOR4(1, 0.5f, 0, 1));

    IDirect3DPixelShader9* pShaders[2] = {};
    m_pDevice->CreatePixelShader(nullptr, &pShaders[0]);
    m_pDevice->CreatePixelShader(nullptr, &pShaders[1]);
    IDirect3DVertexShader9* pVertexShader = nullptr;
    IDirect3DVertexDeclaration9* pDeclaration = nullptr;
    const D3DVERTEXELEMENT9 elements[] = {D3DDECL_END()};
    m_pDevice->CreateVertexShader(nullptr, &pVertexShader);
    m_pDevice->CreateVertexDeclaration(elements, &pDeclaration);

    Pass pass;
    pass.AddPixelShader(pShaders[0], 1, pPow);
    pass.AddPixelShader(pShaders[1], 0, pPow);
    // The entry reads as first register, type, variable and number of float4 registers: one vector
    // at register 2 here, and a matrix of four at register 4 below.
    pass.AddPixelShaderConstant(Pass::ConstantEntry{2, SCT_Float4, pColour, 1});
    pass.AddVertexShader(pVertexShader, pDeclaration, 0, nullptr);
    pass.AddVertexShaderConstant(Pass::ConstantEntry{4, SCT_Matrix, technique.GetVariable("Undefined").pVariable, 4});

    // Each stage starts with its neighbour's coordinate index, so none is right by chance when the
    // vertex shader path resets them.
    for (DWORD stage = 0; stage < 8; ++stage)
        m_pCache->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, (stage + 1) % 8);
    struct Case
    {
        DWORD pow;
        IDirect3DPixelShader9* pShader;
    } cases[] = {{1, pShaders[0]}, {0, pShaders[1]}, {2, nullptr}};
    for (const Case& c : cases)
    {
        pPow->SetDWORD(c.pow);
        m_pDevice->ClearCalls();
        pass.Apply();
        const std::vector<FakeCall> set = CallsTo("SetPixelShader");
        ASSERT_EQ(1u, set.size());
        EXPECT_EQ(FakeCallLog::Pointer(c.pShader), set[0].args[0]) << "pow " << c.pow;
        EXPECT_EQ(c.pShader ? 1u : 0u, CallsTo("SetPixelShaderConstantF").size());
    }

    // Constants go up as stored; an undefined matrix is the identity.
    const std::vector<FakeCall> vertexConstants = CallsTo("SetVertexShaderConstantF");
    // The calls were cleared at the start of each round, so exactly one upload is left, from the
    // last Apply.
    ASSERT_EQ(1u, vertexConstants.size());
    EXPECT_EQ(4u, vertexConstants[0].args[0]);
    EXPECT_EQ(4u, vertexConstants[0].args[2]);
    // The device is handed the variable's own storage and not a temporary copy; its value is the
    // identity because nobody set it.
    EXPECT_EQ(FakeCallLog::Pointer(static_cast<const float*>(technique.GetVariable("Undefined").pVariable->m_mValue)),
              vertexConstants[0].args[1]);
    EXPECT_EQ((std::vector<uint64_t>{FakeCallLog::Pointer(pVertexShader)}), CallsTo("SetVertexShader")[0].args);
    EXPECT_EQ((std::vector<uint64_t>{FakeCallLog::Pointer(pDeclaration)}), CallsTo("SetVertexDeclaration")[0].args);
    // With a vertex shader, every stage reads its own coordinates untransformed.
    for (DWORD stage = 0; stage < 8; ++stage)
        EXPECT_EQ(stage, m_pDevice->m_TextureStageStates.at(static_cast<uint64_t>(stage) << 32 | D3DTSS_TEXCOORDINDEX));
    m_pDevice->SetVertexShader(nullptr);
}

// Unlike the pixel shader, which every Apply sets or clears, the vertex shader is touched only
// when the pass has one. Callers that draw fixed-function passes must therefore take off an
// earlier vertex shader themselves.
TEST_F(PassApplyTest, WithoutAVertexShaderTheBoundOneStays)
{
    Pass pass;
    m_pDevice->ClearCalls();
    pass.Apply();
    EXPECT_EQ(0u, CallsTo("SetVertexShader").size());
    EXPECT_EQ(0u, CallsTo("SetVertexDeclaration").size());
    EXPECT_EQ(0u, CallsTo("SetVertexShaderConstantF").size());
}

// Names are matched without regard to case, and an unknown one falls back to Position.
TEST(PassTest, VertexElementsMatchInAnyLetterCase)
{
    Pass pass;
    pass.SetVertexElements({"POSITION", "TANGENT", "texcoord"});
    EXPECT_TRUE(pass.HasVertexElement(Pass::VE_Position));
    EXPECT_TRUE(pass.HasVertexElement(Pass::VE_Tangent));
    EXPECT_TRUE(pass.HasVertexElement(Pass::VE_TexCoord));
    EXPECT_FALSE(pass.HasVertexElement(Pass::VE_Normal));
    Pass other;
    other.SetVertexElements({"COLOR"}); // unknown names ask for positions
    EXPECT_TRUE(other.HasVertexElement(Pass::VE_Position));
}

} // namespace
