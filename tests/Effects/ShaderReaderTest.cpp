// Shaders of a pass: vertex declarations, Match variants, Link, compiler
// error reports, and the technique dropped when the device refuses a
// declaration or a shader. The shaders are real assembly, assembled by D3DX
// and created on the fake device.
#include <gtest/gtest.h>

#include "EffectReaderFixture.h"
#include "Fakes/FakeResources.h"

namespace
{

// Input v0 pairs with register 0 of kPositionDeclaration, which the reader needs before it can
// create this shader.
const char kVertexCode[] = "<Code><![CDATA[vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n]]></Code>";
const char kPixelCode[] = "<Code><![CDATA[ps_1_1\nmov r0, c0\n]]></Code>";
// One stream holding one Float3 register, so the finished declaration has a position at offset 0.
// Tests that swap declarations tell this one by its Float3 type.
const char kPositionDeclaration[] =
    "<Declaration><Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Position\"/></Stream></Declaration>";

// Wraps the children in a VertexShader element. The attributes are pasted straight behind the tag
// name, so a non-empty string must begin with a space, as in " Name=\"BumpVS\"". The children keep
// their order, which matters because the reader lets a Declaration or a Match act on the code that
// comes after it.
std::string VertexShader(const std::string& strAttributes, const std::string& strChildren)
{
    return "<VertexShader" + strAttributes + ">" + strChildren + "</VertexShader>";
}

// Same pasting rule as VertexShader: attributes bring their own leading space.
std::string PixelShader(const std::string& strAttributes, const std::string& strChildren)
{
    return "<PixelShader" + strAttributes + ">" + strChildren + "</PixelShader>";
}

// Copies the elements out, end marker included. The downcast holds only for declarations created
// by the fake device.
std::vector<D3DVERTEXELEMENT9> Elements(IDirect3DVertexDeclaration9* pDeclaration)
{
    return static_cast<FakeVertexDeclaration*>(pDeclaration)->m_Elements;
}

// Offsets grow by the size of each register's type and start again at 0 in a new stream, while
// usage indices are counted per semantic across the whole declaration. In stream 0 two Float3
// registers take 12 bytes each, which puts the Float2 at 24. In stream 1 the Color takes 4 bytes,
// which puts the tangent at 4.
TEST_F(EffectReaderTest, DeclarationsLayStreamsOutAndCountUsageIndices)
{
    ASSERT_TRUE(ReadPass(VertexShader(
        "", "<Declaration>"
            "<Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Position\"/>"
            "<Register Number=\"1\" Type=\"float3\" Semantics=\"NORMAL\"/>"
            "<Register Number=\"2\" Type=\"Float2\" Semantics=\"TexCoord\"/>"
            "<Register Number=\"3\" Type=\"Float9\" Semantics=\"TexCoord\"/></Stream>"
            "<Stream><Register Number=\"0x4\" Type=\"Color\" Semantics=\"texcoord\"/>"
            "<Register Number=\"5\" Type=\"Float3\" Semantics=\"TANGENT\"/></Stream>"
            "</Declaration>" +
                std::string(kVertexCode))));
    // Float9 is no known type, so its register costs one message and is left out, but the rest of
    // the declaration and the shader survive.
    ASSERT_EQ(1u, Messages().size()) << AllMessages();
    const Pass& pass = FirstPass();
    ASSERT_EQ(1u, pass.m_VertexShaders.size());
    const std::vector<D3DVERTEXELEMENT9> elements = Elements(pass.m_VertexShaders[0].pDeclaration.Get());
    struct Expected
    {
        WORD stream, offset;
        BYTE type, usage, usageIndex;
    } expected[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLUSAGE_TEXCOORD, 0},
        {1, 0, D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_TEXCOORD, 2}, // the rejected register used index 1
        {1, 4, D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_TANGENT, 0},
    };
    // Five accepted registers plus the end marker. This has to be an ASSERT, because the loop and
    // the check behind it index up to element 5.
    ASSERT_EQ(6u, elements.size());
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(expected[i].stream, elements[i].Stream) << i;
        EXPECT_EQ(expected[i].offset, elements[i].Offset) << i;
        EXPECT_EQ(expected[i].type, elements[i].Type) << i;
        EXPECT_EQ(D3DDECLMETHOD_DEFAULT, elements[i].Method) << i;
        EXPECT_EQ(expected[i].usage, elements[i].Usage) << i;
        EXPECT_EQ(expected[i].usageIndex, elements[i].UsageIndex) << i;
    }
    // D3DDECL_END, the terminator Direct3D expects at the end of an element array, is marked by
    // stream 0xFF.
    EXPECT_EQ(0xFF, elements[5].Stream);
    // Semantics in any letter case reach the mesh's streams, the tangents too.
    for (int element : {Pass::VE_Position, Pass::VE_Normal, Pass::VE_TexCoord, Pass::VE_Tangent})
        EXPECT_TRUE(pass.HasVertexElement(static_cast<Pass::VertexElement>(element))) << element;
    EXPECT_FALSE(pass.HasVertexElement(Pass::VE_Binormal));
}

// Builds five pixel shaders for one pass: four bound to SpecularPow values 3 to 6 and a last one
// without a condition. It checks first what the reader stored and then what Apply selects from it.
TEST_F(EffectReaderTest, MatchVariantsSetTheirDefaultAndKeepDocumentOrder)
{
    std::string strBody = VertexShader("", kPositionDeclaration + std::string(kVertexCode));
    // Only this Match carries a Default, and that alone gives the variable its starting value of
    // 3; the variants added in the loop leave it untouched.
    strBody += PixelShader("", "<Match Value=\"Variable:SpecularPow\" Equal=\"3\" Default=\"3\"/>" + std::string(kPixelCode));
    for (int pow = 4; pow <= 6; ++pow)
        strBody += PixelShader("", "<Match Value=\"Variable:SpecularPow\" Equal=\"" + std::to_string(pow) + "\"/>" +
                                       kPixelCode);
    strBody += PixelShader("", kPixelCode); // the default when nothing matches
    ASSERT_TRUE(ReadPass(strBody));
    EXPECT_TRUE(Messages().empty()) << AllMessages();

    Technique& technique = FirstTechnique();
    EffectVariablePtr pPow = technique.GetVariable("SpecularPow").pVariable;
    EXPECT_EQ(TVDWORD, pPow->m_Kind);
    EXPECT_EQ(3u, pPow->m_dwValue);
    const Pass& pass = FirstPass();
    // Entries stand in document order, so entry i holds match value 3 + i and the unconditional
    // shader comes last.
    ASSERT_EQ(5u, pass.m_PixelShaders.size());
    for (DWORD i = 0; i < 4; ++i)
    {
        EXPECT_EQ(3 + i, pass.m_PixelShaders[i].dwMatchValue);
        // Compared by pointer: the variants must share the technique's one variable, or setting it
        // below would not reach them.
        EXPECT_EQ(pPow, pass.m_PixelShaders[i].pMatchVariable);
    }
    EXPECT_FALSE(pass.m_PixelShaders[4].pMatchVariable);

    // Applying picks the variant the variable holds, else the default.
    struct Case
    {
        DWORD pow;
        // Index into m_PixelShaders expected for the value: 5 picks entry 5 - 3 = 2, 3 picks entry
        // 0, and 9 matches nothing and falls to the unconditional entry 4.
        size_t entry;
    } cases[] = {{5, 2}, {3, 0}, {9, 4}};
    for (const Case& c : cases)
    {
        pPow->SetDWORD(c.pow);
        // Drops the calls of reading and of earlier cases, so that the first SetPixelShader in the
        // log belongs to this Apply.
        m_pDevice->ClearCalls();
        pass.Apply();
        EXPECT_EQ(FakeCallLog::Pointer(pass.m_PixelShaders[c.entry].pShader.Get()), CallsTo("SetPixelShader")[0].args[0]);
    }
    // Unbinds the vertex shader, so the device does not end the test with one of the pass's
    // shaders set.
    m_pDevice->SetVertexShader(nullptr);
}

// The first technique names its shaders and the second links to them. A link hands over the same
// shader and declaration objects instead of creating new ones, and its own Match children still
// apply to it.
TEST_F(EffectReaderTest, LinksShareNamedShadersOfTheSameFileAndTakeLaterMatches)
{
    ASSERT_TRUE(Read("<Effect><Name>Links</Name>"
                     "<Technique><Pass>" +
                     VertexShader(" Name=\"BumpVS\"", kPositionDeclaration + std::string(kVertexCode)) +
                     PixelShader(" Name=\"BumpPS\"", kPixelCode) +
                     "</Pass></Technique>"
                     "<Technique><Pass>" +
                     VertexShader(" Link=\"BumpVS\"", "") +
                     PixelShader(" Link=\"BumpPS\"", std::string(kPixelCode) +
                                                         "<Match Value=\"Variable:Variant\" Equal=\"2\"/>") +
                     VertexShader(" Link=\"bumpvs\"", "") + "</Pass></Technique></Effect>"));
    // Link names are case-sensitive: "bumpvs" does not find "BumpVS". The failed link costs a
    // message but adds no entry and does not drop the technique, so the linked pass still has
    // exactly one vertex shader.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("Can't find link to vertex shader bumpvs\n", Messages()[0]);
    ASSERT_EQ(2u, m_Effect.m_Techniques.size());
    const Pass& first = m_Effect.m_Techniques[0].GetPasses()[0];
    const Pass& linked = m_Effect.m_Techniques[1].GetPasses()[0];
    ASSERT_EQ(1u, linked.m_VertexShaders.size());
    EXPECT_EQ(first.m_VertexShaders[0].pShader.Get(), linked.m_VertexShaders[0].pShader.Get());
    EXPECT_EQ(first.m_VertexShaders[0].pDeclaration.Get(), linked.m_VertexShaders[0].pDeclaration.Get());
    // The linking element has no Declaration of its own, so the position can only come from the
    // linked shader's declaration.
    EXPECT_TRUE(linked.HasVertexElement(Pass::VE_Position));
    // The code before the Match is unconditional; the link after it matches.
    ASSERT_EQ(2u, linked.m_PixelShaders.size());
    EXPECT_FALSE(linked.m_PixelShaders[0].pMatchVariable);
    EXPECT_EQ(first.m_PixelShaders[0].pShader.Get(), linked.m_PixelShaders[1].pShader.Get());
    EXPECT_EQ(2u, linked.m_PixelShaders[1].dwMatchValue);
    // The Match variable is looked up in the technique that holds the link, not in the one that
    // holds the shader.
    EXPECT_EQ(m_Effect.m_Techniques[1].GetVariable("Variant").pVariable, linked.m_PixelShaders[1].pMatchVariable);

    // Each holder releases only its own reference; names do not reach the next file.
    FakeVertexShader* pShader = static_cast<FakeVertexShader*>(first.m_VertexShaders[0].pShader.Get());
    // An extra reference keeps the shader alive through the next Read, which replaces the effect
    // and with it the passes that first and linked refer to. Those two references must not be used
    // after that.
    pShader->AddRef();
    // A missing link is not fatal, so Read still returns true. The message list holds this file's
    // message only; the one from the previous Read is gone.
    EXPECT_TRUE(Read("<Effect><Technique><Pass>" + VertexShader(" Link=\"BumpVS\"", "") + "</Pass></Technique></Effect>"));
    EXPECT_EQ((std::vector<std::string>{"Can't find link to vertex shader BumpVS\n"}), Messages());
    // Only the test's own reference is left, so both passes gave theirs back, once each.
    EXPECT_EQ(1u, pShader->RefCount());
    pShader->Release();
}

// Refuses each of the three create calls in turn. Each time the reader must report once, drop the
// first technique whole, and keep the second, which needs no shaders.
TEST_F(EffectReaderTest, DeviceRefusalsDropTheTechniqueAndTheNextOneLeads)
{
    struct Case
    {
        const char* pszMethod;
        const char* pszMessage;
    } cases[] = {
        {"CreateVertexDeclaration", "Effect Refused: Failed to create vertex declaration: D3DERR_OUTOFVIDEOMEMORY\n"},
        {"CreateVertexShader", "Effect Refused: Failed to create vertex shader: D3DERR_OUTOFVIDEOMEMORY\n"},
        {"CreatePixelShader", "Effect Refused: Failed to create pixel shader: D3DERR_OUTOFVIDEOMEMORY\n"},
    };
    // The first technique has a render state on either side of its shaders. The one in front
    // registers variable L before the failure, so the test can see whether it leaks into the
    // surviving technique; the one behind shows that the rest of a dropped pass adds no message.
    const std::string strText =
        "<Effect><Name>Refused</Name>"
        "<Technique><Name>Pixel shader 1.4</Name><Pass><RenderState State=\"Lighting\" Value=\"Variable:L\"/>" +
        VertexShader("", kPositionDeclaration + std::string(kVertexCode)) + PixelShader("", kPixelCode) +
        "<RenderState State=\"Ambient\" Value=\"0\"/></Pass></Technique>"
        "<Technique><Name>Without shaders</Name><Pass><RenderState State=\"Lighting\" Value=\"True\"/></Pass>"
        "</Technique></Effect>";
    for (const Case& c : cases)
    {
        // Without a count the refusal lasts until StopRefusing, however often the reader calls the
        // method.
        m_pDevice->Refuse(c.pszMethod, D3DERR_OUTOFVIDEOMEMORY);
        ASSERT_TRUE(Read(strText));
        // Has to be lifted before the next case. Otherwise the refused declaration of the first
        // case would still fail ahead of the shader creation that the second case is about.
        m_pDevice->StopRefusing(c.pszMethod);
        ASSERT_EQ(1u, Messages().size()) << c.pszMethod;
        EXPECT_EQ(c.pszMessage, Messages()[0]);
        ASSERT_EQ(1u, m_Effect.m_Techniques.size()) << c.pszMethod;
        EXPECT_EQ("Without shaders", m_Effect.m_Techniques[0].GetName());
        EXPECT_FALSE(m_Effect.m_Techniques[0].GetVariables().count("L")); // nothing of the dropped one
    }
    // With nothing refused the same text yields both techniques, so the drops above came from the
    // device and not from the text.
    ASSERT_TRUE(Read(strText));
    EXPECT_EQ(2u, m_Effect.m_Techniques.size());
}

// With no declaration to use, the reader reports D3DERR_INVALIDCALL by itself: the zero count at
// the end shows that the device was never asked. The empty second technique is the one that
// remains.
TEST_F(EffectReaderTest, VertexShaderWithoutAnyDeclarationDropsItsTechnique)
{
    ASSERT_TRUE(Read("<Effect><Name>NoDecl</Name><Technique><Pass>" + VertexShader("", kVertexCode) +
                     "</Pass></Technique><Technique/></Effect>"));
    EXPECT_EQ((std::vector<std::string>{"Effect NoDecl: Failed to create vertex declaration: D3DERR_INVALIDCALL\n"}),
              Messages());
    EXPECT_EQ(1u, m_Effect.m_Techniques.size());
    EXPECT_EQ(0u, m_pDevice->CountCalls("CreateVertexDeclaration"));
}

// The current declaration outlives its pass and technique. The second technique's first code has
// none of its own and uses the Float3 position carried over; the Float4 declaration that follows
// it applies to the second code only.
TEST_F(EffectReaderTest, DeclarationCarriesOverAndServesOnlyLaterCode)
{
    ASSERT_TRUE(Read("<Effect><Technique><Pass>" + VertexShader("", kPositionDeclaration + std::string(kVertexCode)) +
                     "</Pass></Technique><Technique><Pass>" +
                     VertexShader("", std::string(kVertexCode) +
                                          "<Declaration><Stream><Register Number=\"0\" Type=\"Float4\" "
                                          "Semantics=\"Position\"/></Stream></Declaration>" +
                                          kVertexCode) +
                     "</Pass></Technique></Effect>"));
    const Pass& pass = m_Effect.m_Techniques.at(1).GetPasses().at(0);
    ASSERT_EQ(2u, pass.m_VertexShaders.size());
    EXPECT_EQ(D3DDECLTYPE_FLOAT3, Elements(pass.m_VertexShaders[0].pDeclaration.Get())[0].Type);
    EXPECT_EQ(D3DDECLTYPE_FLOAT4, Elements(pass.m_VertexShaders[1].pDeclaration.Get())[0].Type);
}

TEST_F(EffectReaderTest, EmptyCodeGivesNothingAndBrokenCodeIsReported)
{
    ASSERT_TRUE(ReadPass(PixelShader("", "<Code/>") + PixelShader("", "<Code><!-- later --></Code>") +
                         PixelShader("", "<Code Type=\"asm\"><![CDATA[ps_1_1\n\nmov r0, c0\nmov r0, q7\n]]></Code>")));
    const Pass& pass = FirstPass();
    EXPECT_TRUE(pass.m_PixelShaders.empty());
    ASSERT_EQ(1u, Messages().size());
    // A find result of 0 means that the message starts with this text.
    EXPECT_EQ(0u, Messages()[0].find("Error in pixel shader: \n")) << Messages()[0];
    // Wine's assembler names the line only.
    EXPECT_NE(std::string::npos, Messages()[0].find("4: Unexpected input q\nmov r0, q7\n")) << Messages()[0];
}

TEST_F(EffectReaderTest, HlslCodeGetsTheDeclarationsInFront)
{
    // Wine's compiler cannot be trusted with the code itself; its report
    // shows that line 4 of the compiled text is the code's second line.
    ASSERT_TRUE(ReadPass("<VertexShaderConstant Type=\"Matrix\" Value=\"Variable:WorldViewProjectionMatrix\"/>"
                         "<VertexShaderConstant Type=\"Float4\" Value=\"Variable:EyePosition\"/>"
                         "<VertexShader>" +
                         std::string(kPositionDeclaration) +
                         "<Code Type=\"HLSL\"><![CDATA[float4 main(float4 p : POSITION) : POSITION {\n"
                         "  return mul(p, WorldViewProjectionMatrix) + undefined_name;\n}\n]]></Code>"
                         "</VertexShader>"));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(0u, Messages()[0].find("Error in vertex shader: ")) << Messages()[0];
    // The newlines at both ends make sure that the line is quoted whole and by itself.
    EXPECT_NE(std::string::npos,
              Messages()[0].find("\n  return mul(p, WorldViewProjectionMatrix) + undefined_name;\n"))
        << Messages()[0];
}

TEST_F(EffectReaderTest, AnIdentifierOfThousandsOfCharactersIsReportedWithoutRunningOutOfStack)
{
    // The compiler copies the identifier into its message; reading that
    // message once overflowed the main thread's stack.
    const std::string strName = "u" + std::string(20000, 'n');
    ASSERT_TRUE(ReadPass("<VertexShader>" + std::string(kPositionDeclaration) +
                         "<Code Type=\"HLSL\"><![CDATA[float4 main(float4 p : POSITION) : POSITION {\n"
                         "  return p + " + strName + ";\n}\n]]></Code></VertexShader>"));
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ(0u, Messages()[0].find("Error in vertex shader: ")) << Messages()[0].substr(0, 300);
    // Only the start of the line is compared, since the report cuts long quotes. The failure
    // output is shortened too, to keep the long name out of the log.
    EXPECT_NE(std::string::npos, Messages()[0].find("\n  return p + unnnn")) << Messages()[0].substr(0, 300);
    EXPECT_TRUE(FirstPass().m_VertexShaders.empty());

    // Each message form with its position at the end of a long line.
    const std::string strLong(100000, 'x');
    for (const std::string& strLine : {strLong + "(1,2): error X3004", "<anonymous>:1:2: E5017: " + strLong,
                                       "Line 1: " + strLong})
        EXPECT_EQ(0u, EffectXmlReader::ReportShaderErrors("one", strLine).find(strLine.substr(0, 256) + "\none\n"));
}

TEST(ShaderErrorReportTest, ShowsTheNamedSourceLineWithACaret)
{
    // Five lines with mixed endings: the third is empty but counted, and carriage returns in front
    // of a newline must not show up in the quote.
    const std::string strSource = "line one\nline two\r\n\nline four\r\r\nline five";
    struct Case
    {
        const char* pszErrors;
        const char* pszReport;
    } cases[] = {
        {"memory(4,5): error X3004: undeclared identifier\r\n",
         "memory(4,5): error X3004: undeclared identifier\nline four\n     ^\n"},
        {"<anonymous>:2:3: E5017: Identifier \"q\" was not declared.\n\nID3DXEffectCompiler: compilation failed",
         "<anonymous>:2:3: E5017: Identifier \"q\" was not declared.\nline two\n   ^\n"},
        {"C:\\fx(3,1): a(1,1): warning\n(5,10): error X1\ncompilation failed\n",
         "C:\\fx(3,1): a(1,1): warning\nline one\n ^\n(5,10): error X1\nline five\n          ^\n"},
        {"(9,1): error X2: past the end\n", "(9,1): error X2: past the end\n"},
        {"Line 4: Unexpected input q\nLine 6: Error \"syntax error\" from bison\n",
         "Line 4: Unexpected input q\nline four\nLine 6: Error \"syntax error\" from bison\n"},
        {"compilation failed\n", ""},
        // A column far past the line gets no caret.
        {"(1,4294967295): error X3: far column\n", "(1,4294967295): error X3: far column\nline one\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pszReport, EffectXmlReader::ReportShaderErrors(strSource, c.pszErrors)) << c.pszErrors;

    // A damaged shader of one long line drew an error for each of its
    // characters, and the report quoted the whole line each time until the
    // reader stalled: the first twenty are reported, the head of the line
    // quoted, the rest counted.
    const std::string strLongLine = "m4x4 oP" + std::string(100000, '{') + "os, v0, c0";
    std::string strErrors;
    // Five errors more than the report shows: 20 are quoted, each with the first 256 characters of
    // the line, and 25 - 20 = 5 are only counted in the closing line.
    for (int i = 0; i < 25; ++i)
        strErrors += "Line 1: Unexpected input {\n";
    std::string strExpected;
    for (int i = 0; i < 20; ++i)
        strExpected += "Line 1: Unexpected input {\n" + strLongLine.substr(0, 256) + "\n";
    EXPECT_EQ(strExpected + "5 more errors\n", EffectXmlReader::ReportShaderErrors(strLongLine, strErrors));
}

} // namespace
