// Shader constants of a pass: running registers, literals, tuning names and
// the HLSL declarations they generate.
#include <gtest/gtest.h>

#include "EffectReaderFixture.h"

namespace
{

// Vertex and pixel constants count their registers separately, both from 0. A matrix takes four,
// so the first one fills c0 to c3, EyePosition gets c4 and WorldMatrix c5, although pixel
// constants stand between them in the document.
TEST_F(EffectReaderTest, RegistersRunOnUnlessGivenAndDeclareInDocumentOrder)
{
    // The moon's pass: constants and a stage texture, no registers written.
    ASSERT_TRUE(ReadPass("<VertexShaderConstant Type=\"Matrix\" Value=\"Variable:WorldViewProjectionMatrix\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:EyePosition\"/>"
                         "<PixelShaderConstant Type=\"Float4\" Value=\"Variable:MoonLightParams\"/>"
                         "<PixelShaderConstant Type=\"Float4\" Value=\"Variable:MoonAmbient\"/>"
                         "<VertexShaderConstant Type=\"Matrix\" Value=\"Variable:WorldMatrix\"/>"
                         "<PixelShaderConstant Type=\"Float4\" Value=\"Variable:MoonLightIntensity\"/>"
                         "<Stage><Texture Value=\"Variable:Diffuse\"/></Stage>"));
    // Vertex declarations go straight in front of the code, with no blank line between.
    EXPECT_EQ("float4x4 WorldViewProjectionMatrix : register(c0);\n"
              "float4 EyePosition : register(c4);\n"
              "float4x4 WorldMatrix : register(c5);\n"
              "code",
              m_Reader.DeclareConstants("code"));
    // Samplers come first, then the pixel constants, with a blank line after each group.
    EXPECT_EQ("sampler Diffuse : register(s0);\n"
              "\n"
              "float4 MoonLightParams : register(c0);\n"
              "float4 MoonAmbient : register(c1);\n"
              "float4 MoonLightIntensity : register(c2);\n"
              "\n"
              "code",
              m_Reader.DeclareSamplers("code"));
    const Pass& pass = FirstPass();
    ASSERT_EQ(3u, pass.m_VertexShaderConstants.size());
    EXPECT_EQ(5, pass.m_VertexShaderConstants[2].nRegister);
    EXPECT_EQ(SCT_Matrix, pass.m_VertexShaderConstants[2].nType);
    // The binding and the technique's record must share one variable object, so that a value set
    // through the technique reaches the pass.
    EXPECT_EQ(FirstTechnique().GetVariable("WorldMatrix").pVariable, pass.m_VertexShaderConstants[2].pVariable);
}

TEST_F(EffectReaderTest, RegistersArraysAndTypesFollowTheirAttributes)
{
    // A written register moves the counter, and later elements run on from it: A at 30 puts B at
    // 31. The number may be hexadecimal or octal, so 0x10 is 16 and 010 is 8. D takes 5 times 3
    // registers, c8 to c22, which leaves the counter at 23. Type names match in any case.
    ASSERT_TRUE(ReadPass("<VertexShaderConstant Register=\"30\" Type=\"Float4\" Value=\"Variable:A\"/>"
                         "<VertexShaderConstant Type=\"float4\" Value=\"Variable:B\"/>"
                         "<VertexShaderConstant Register=\"0x10\" Type=\"MatrixArray\" ArraySize=\"1\" Value=\"Variable:C\"/>"
                         "<VertexShaderConstant Register=\"010\" Type=\"MATRIXARRAY4X3\" ArraySize=\"5\" Value=\"Variable:D\"/>"
                         "<VertexShaderConstant Type=\"Float4Array\" ArraySize=\"many\" Value=\"Variable:E\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:F\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:B\"/>"
                         "<PixelShaderConstant Type=\"MatrixArray\" ArraySize=\"3\" Value=\"Variable:G\"/>"
                         "<PixelShaderConstant Type=\"Float4\" Value=\"Variable:H\"/>"));
    // An ArraySize that is not a number, such as "many", counts as 0 without a message.
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    // An array of one is declared without brackets, and B, bound twice, is declared once for each
    // binding.
    EXPECT_EQ("float4 A : register(c30);\n"
              "float4 B : register(c31);\n"
              "float4x4 C : register(c16);\n"
              "float4x3 D[5] : register(c8);\n"
              "float4 E : register(c23);\n" // a count of 0 leaves the counter where it is
              "float4 F : register(c23);\n"
              "float4 B : register(c24);\n",
              m_Reader.DeclareConstants(""));
    // G takes 3 times 4 registers, so H follows at c12. The first newline closes the empty sampler
    // group.
    EXPECT_EQ("\nfloat4x4 G[3] : register(c0);\nfloat4 H : register(c12);\n\n", m_Reader.DeclareSamplers(""));

    Technique& technique = FirstTechnique();
    const EffectVariable& d = *technique.GetVariable("D").pVariable;
    // A 4x3 array is kept as plain vectors, three to an element, hence the capacity of 15; a 4x4
    // array stays a matrix array even with a single element.
    EXPECT_EQ(TVVectorArray, d.m_Kind);
    EXPECT_EQ(15u, d.m_nFloat4Capacity);
    EXPECT_EQ(TVMatrixArray, technique.GetVariable("C").pVariable->m_Kind);
    EXPECT_EQ(15, FirstPass().m_VertexShaderConstants[3].nRegisterCount);
}

TEST_F(EffectReaderTest, LiteralsBelongToTheirBindingAndUploadOnlyTheirVector)
{
    // Spaces inside the brackets and text after the closing one are accepted.
    ASSERT_TRUE(ReadPass("<PixelShaderConstant Type=\"Float4\" Value=\"(1,2,3,4)\"/>"
                         "<PixelShaderConstant Type=\"Matrix\" Value=\"(  0.5,   0.25,0,   1 ) trailing\"/>"
                         "<VertexShaderConstant Type=\"Float4Array\" ArraySize=\"2\" Value=\"(1, 1, 1, 1)\"/>"));
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    // Literals are not declared, as the shader has no name for them; only the two group separators
    // remain.
    EXPECT_EQ("\n\n", m_Reader.DeclareSamplers(""));
    const Pass& pass = FirstPass();
    ASSERT_EQ(2u, pass.m_PixelShaderConstants.size());
    const Pass::ConstantEntry& literal = pass.m_PixelShaderConstants[0];
    EXPECT_EQ("LocalPixelShaderConstant", literal.pVariable->m_strName);
    EXPECT_EQ(D3DXVECTOR4(1, 2, 3, 4), literal.pVariable->m_vValue);
    EXPECT_EQ(0, literal.nRegisterCount);
    // The Float4 literal still moves the counter by one, even though its own register count is 0.
    EXPECT_EQ(1, pass.m_PixelShaderConstants[1].nRegister);
    EXPECT_EQ("LocalVertexShaderConstant", pass.m_VertexShaderConstants[0].pVariable->m_strName);
    // Literal variables hang on their binding alone and never enter the technique's table, so the
    // shared local names cannot collide there.
    EXPECT_TRUE(FirstTechnique().GetVariables().empty());

    // On the device: the Matrix literal sends its identity, the array nothing.
    IDirect3DPixelShader9* pShader = nullptr;
    m_pDevice->CreatePixelShader(nullptr, &pShader);
    // The shader is added to a copy, which still points at the same literal variables as the pass
    // read above.
    Pass withShader = pass;
    withShader.AddPixelShader(pShader, 0, nullptr);
    withShader.Apply();
    const std::vector<FakeCall> constants = CallsTo("SetPixelShaderConstantF");
    ASSERT_EQ(2u, constants.size());
    // The arguments are the start register, the data pointer and the number of registers.
    // Comparing the pointer shows that the upload reads the variable's own storage.
    EXPECT_EQ((std::vector<uint64_t>{0, FakeCallLog::Pointer(static_cast<const float*>(literal.pVariable->m_vValue)), 1}),
              constants[0].args);
    // The matrix literal starts at register 1 and sends four registers.
    EXPECT_EQ(1u, constants[1].args[0]);
    EXPECT_EQ(4u, constants[1].args[2]);
}

TEST_F(EffectReaderTest, TuningNamesComeFromParamsAndTheirComponentOverrides)
{
    // Params names all four components and ParamW then replaces the last. The second element binds
    // the same variable, but its "Other" is ignored because the record already has names.
    ASSERT_TRUE(ReadPass("<PixelShaderConstant Type=\"Float4\" Value=\"Variable:Glow\" Params=\"Glow\" ParamW=\"GlowAlpha\"/>"
                         "<PixelShaderConstant Type=\"Float4\" Value=\"Variable:Glow\" Params=\"Other\"/>"));
    const EffectVariableRecord& record = FirstTechnique().GetVariable("Glow");
    EXPECT_EQ("Glow", record.strParams[0]);
    EXPECT_EQ("Glow", record.strParams[2]);
    EXPECT_EQ("GlowAlpha", record.strParams[3]); // the first element's names stay
}

TEST_F(EffectReaderTest, BadConstantsLeaveTheCounterAsThePartSays)
{
    // Each faulty element costs one message, but the counter reacts differently. The unknown type
    // of A leaves it at 0 for B. The bad value still takes its matrix's four registers, from 1 to
    // 5, so C gets c5. The bad register acts as -1, and the four registers of D bring it to 3 for
    // E.
    ASSERT_TRUE(ReadPass("<VertexShaderConstant Type=\"Vector\" Value=\"Variable:A\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:B\"/>"
                         "<VertexShaderConstant Type=\"Matrix\" Value=\"nothing\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:C\"/>"
                         "<VertexShaderConstant Register=\"x\" Type=\"Matrix\" Value=\"Variable:D\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:E\"/>"));
    EXPECT_EQ(3u, Messages().size());
    EXPECT_EQ("float4 B : register(c0);\nfloat4 C : register(c5);\nfloat4 E : register(c3);\n",
              m_Reader.DeclareConstants(""));
}

TEST_F(EffectReaderTest, ArraySizesPastTheRegisterFileAreRefused)
{
    // -1 once wrapped to a capacity of four billion registers, and a large
    // size filled gigabytes of light values on every pass.
    struct Case
    {
        const char* pszElement;
        const char* pszType;
        const char* pszSize;
        // The limit is the register file divided by the registers of one element, rounded down:
        // 256 / 4 = 64 and 256 / 3 = 85 for vertex shaders, 224 / 4 = 56 for pixel shaders.
        int nMax; // the largest size that element takes; -1 where the size is taken
    } cases[] = {
        {"VertexShaderConstant", "Float4Array", "-1", 256},
        {"VertexShaderConstant", "Float4Array", "257", 256},
        {"VertexShaderConstant", "Float4Array", "2147483648", 256},
        {"VertexShaderConstant", "Float4Array", "4294967296", 256},
        {"VertexShaderConstant", "Float4Array", "99999999999999999999999", 256},
        {"VertexShaderConstant", "MatrixArray", "65", 64},
        {"VertexShaderConstant", "MatrixArray4x3", "86", 85},
        {"VertexShaderConstant", "MatrixArray4x3", "-2147483648", 85},
        {"PixelShaderConstant", "Float4Array", "225", 224},
        {"PixelShaderConstant", "Matrix", "57", 56},
        {"VertexShaderConstant", "Float4Array", "256", -1},
        {"VertexShaderConstant", "MatrixArray4x3", "85", -1},
        {"PixelShaderConstant", "Float4Array", "224", -1},
        {"PixelShaderConstant", "Float4Array", "NaN", -1}, // not a number: 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.pszElement) + " " + c.pszType + " " + c.pszSize);
        // The second element shows where the counter stands after the first. Messages are compared
        // as a whole list below, so those of an earlier case must be gone once ReadPass returns.
        ASSERT_TRUE(ReadPass(std::string("<") + c.pszElement + " Type=\"" + c.pszType + "\" ArraySize=\"" + c.pszSize +
                             "\" Value=\"Variable:LightPosition\"/>"
                             "<" + c.pszElement + " Type=\"Float4\" Value=\"Variable:Next\"/>"));
        const Pass& pass = FirstPass();
        const bool bVertex = c.pszElement[0] == 'V';
        const auto& constants = bVertex ? pass.m_VertexShaderConstants : pass.m_PixelShaderConstants;
        if (c.nMax < 0)
        {
            EXPECT_TRUE(Messages().empty()) << AllMessages();
            EXPECT_EQ(2u, constants.size());
            continue;
        }
        // The message repeats the size as written, so a number too long for any integer type
        // appears digit for digit. 4294967296 must be refused too, though cut to 32 bits it would
        // be an acceptable 0.
        EXPECT_EQ((std::vector<std::string>{std::string("Error in ") + c.pszElement + "->ArraySize: Find " + c.pszSize +
                                            "; Expected Integer from 0 to " + std::to_string(c.nMax) + "\n"}),
                  Messages());
        // The refused element binds nothing and takes no registers.
        ASSERT_EQ(1u, constants.size());
        EXPECT_EQ("Next", constants[0].pVariable->m_strName);
        EXPECT_EQ(0, constants[0].nRegister);
        // No variable is created either, so nothing is left holding a capacity taken from the
        // refused size.
        EXPECT_EQ(0u, FirstTechnique().GetVariables().count("LightPosition"));
    }
}

} // namespace
