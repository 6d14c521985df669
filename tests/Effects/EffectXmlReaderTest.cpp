// The effect XML reader: the document, techniques, passes and stages, every
// state and value name, and the message of every kind of bad input.
#include <cstring>

#include <gtest/gtest.h>

#include "EffectReaderFixture.h"

namespace
{

// Gives the raw 32 bits of a float as a DWORD, the form in which Direct3D takes float-valued
// render and sampler states. The tables below use it for expected values, so a float state is
// compared bit for bit and not within a tolerance. For example 1.0f becomes 0x3F800000, while a
// plain cast to DWORD would give 1.
DWORD FloatBits(float f)
{
    DWORD bits;
    // Copying the bytes is the defined way to reinterpret them; reading the float through a DWORD
    // pointer would break the aliasing rules. Both types are four bytes wide, so the copy fills
    // all of bits, which starts uninitialised.
    std::memcpy(&bits, &f, sizeof(bits));
    return bits;
}

// Broken pass contents and the one message each gives; the element adds nothing.
struct BrokenCase
{
    // XML that is placed inside a Pass element by ReadPass, so it must hold whole elements and no
    // Pass tags of its own.
    const char* pszBody;
    // The complete expected text, compared character for character, including a final newline
    // where the message has one. A null pointer marks a row that the loop skips.
    const char* pszMessage;
};

// One row for each kind of mistake. The messages repeat the bad word as it was written but list
// the accepted names in capitals and in alphabetical order, so a name added to one of the reader's
// tables must be added to the matching list here too. Endings differ between messages, some with a
// newline and some with a full stop, and must be kept as they are. An attribute that is absent
// shows up as empty text, as in "Find ;" for a shader constant without Type.
const BrokenCase kBrokenPasses[] = {
    // Fixed-function states.
    {"<RenderState State=\"Lightning\" Value=\"TRUE\"/>",
     "Error: Find: Lightning; expected: ALPHABLENDENABLE, ALPHAFUNC, ALPHAREF, ALPHATESTENABLE, AMBIENT, "
     "AMBIENTMATERIALSOURCE, BLENDOP, CLIPPING, CLIPPLANEENABLE, COLORVERTEX, COLORWRITEENABLE, CULLMODE, "
     "DEBUGMONITORTOKEN, DEPTHBIAS, DESTBLEND, DIFFUSEMATERIALSOURCE, DITHERENABLE, EMISSIVEMATERIALSOURCE, "
     "FILLMODE, FOGCOLOR, FOGDENSITY, FOGENABLE, FOGEND, FOGSTART, FOGTABLEMODE, FOGVERTEXMODE, "
     "INDEXEDVERTEXBLENDENABLE, LASTPIXEL, LIGHTING, LOCALVIEWER, MULTISAMPLEANTIALIAS, MULTISAMPLEMASK, "
     "NORMALIZENORMALS, PATCHEDGESTYLE, POINTSCALEA, POINTSCALEB, POINTSCALEC, POINTSCALEENABLE, POINTSIZE, "
     "POINTSIZEMAX, POINTSIZEMIN, POINTSPRITEENABLE, RANGEFOGENABLE, SHADEMODE, SPECULARENABLE, "
     "SPECULARMATERIALSOURCE, SRCBLEND, STENCILENABLE, STENCILFAIL, STENCILFUNC, STENCILMASK, STENCILPASS, STENCILREF, "
     "STENCILWRITEMASK, STENCILZFAIL, TEXTUREFACTOR, TWEENFACTOR, VERTEXBLEND, WRAP0, WRAP1, WRAP2, WRAP3, WRAP4, "
     "WRAP5, WRAP6, WRAP7, ZENABLE, ZFUNC, ZWRITEENABLE."},
    {"<RenderState State=\"AlphaBlendEnable\" Value=\"yes\"/>", "Error: Find: yes; expected: TRUE or FALSE."},
    {"<RenderState State=\"FogStart\" Value=\"far\"/>", "Error: Find: far; expected: float number."},
    {"<RenderState State=\"AlphaRef\" Value=\"half\"/>", "Error: Find: half; expected: dec or hex number."},
    {"<RenderState State=\"CullMode\" Value=\"Back\"/>", "Error: Find: Back; expected: CCW, CW, NONE."},
    {"<Stage><TextureStageState State=\"ColourOp\" Value=\"Modulate\"/></Stage>",
     "Error: Find: ColourOp; expected: ALPHAARG0, ALPHAARG1, ALPHAARG2, ALPHAOP, BUMPENVLOFFSET, BUMPENVLSCALE, "
     "BUMPENVMAT00, BUMPENVMAT01, BUMPENVMAT10, BUMPENVMAT11, COLORARG0, COLORARG1, COLORARG2, COLOROP, RESULTARG, "
     "TEXCOORDINDEX, TEXTURETRANSFORMFLAGS."},
    {"<Stage><TextureStageState State=\"TexCoordIndex\" Value=\"Sphere\"/></Stage>",
     "Error: Find: Sphere; expected: Dec or Hex number or CAMERASPACENORMAL, CAMERASPACEPOSITION, "
     "CAMERASPACEREFLECTIONVECTOR."},
    {"<Stage><TextureStageState State=\"ColorArg1\" Value=\"Constant\"/></Stage>",
     "Error: Find: Constant; expected: CURRENT, DIFFUSE, SELECTMASK, SPECULAR, TEMP, TEXTURE, TFACTOR."},
    {"<Stage><SamplerState State=\"AddressU\" Value=\"Repeat\"/></Stage>",
     "Error: Find: Repeat; expected: BORDER, CLAMP, MIRROR, MIRRORONCE, WRAP."},
    {"<Stage><SamplerState State=\"SRGBTexture\" Value=\"1\"/></Stage>",
     "Error: Find: SRGBTexture; expected: ADDRESSU, ADDRESSV, ADDRESSW, BORDERCOLOR, MAGFILTER, MAXANISOTROPY, "
     "MAXMIPLEVEL, MINFILTER, MIPFILTER, MIPMAPLODBIAS."},
    {"<Transform State=\"World\" Value=\"Variable:World\"/>",
     "Error: Find World; Expected: PROJECTION, TEXTURE0, TEXTURE1, TEXTURE2, TEXTURE3, TEXTURE4, TEXTURE5, TEXTURE6, "
     "TEXTURE7, VIEW\n"},
    {"<Transform State=\"View\" Value=\"1\"/>", "Transformation value must be variable\n"},
    {"<Stage><Texture Value=\"0\"/></Stage>", "Warning: Texture value is not a variable(\"0\")."},
    {"<Stage><Texture Value=\"Variable\"/></Stage>", "Warning: Texture value is not a variable(\"Variable\")."},
    // Attributes missing.
    {"<RenderState Value=\"TRUE\"/>", "Error in RenderState: attribute State missing\n"},
    {"<Stage><SamplerState State=\"MagFilter\"/></Stage>", "Error in SamplerState: attribute Value missing\n"},
    {"<Stage><Texture/></Stage>", "Error in Texture: attribute Value missing\n"},
    {"<Transform State=\"View\"/>", "Error in Transform: attribute Value missing\n"},
    // Shader constants.
    {"<VertexShaderConstant Type=\"Float3\" Value=\"Variable:A\"/>",
     "Error in VertexShaderConstant->Type: Find Float3; Expected \"Matrix\", \"Float4\", \"MatrixArray\", "
     "\"MatrixArray4x3\" or \"Float4Array\"\n"},
    {"<PixelShaderConstant Value=\"Variable:A\"/>",
     "Error in PixelShaderConstant->Type: Find ; Expected \"Matrix\", \"Float4\", \"MatrixArray\", "
     "\"MatrixArray4x3\" or \"Float4Array\"\n"},
    {"<VertexShaderConstant Register=\"c4\" Type=\"Float4\" Value=\"Variable:A\"/>",
     "Error in VertexShaderConstant->Register: Find c4; Expected Integer\n"},
    {"<PixelShaderConstant Register=\"-1\" Type=\"Float4\" Value=\"Variable:A\"/>",
     "Error in PixelShaderConstant->Register: Find -1; Expected Integer\n"},
    {"<VertexShaderConstant Type=\"Float4\" Value=\"(1, 2, 3)\"/>",
     "Error in VertexShaderConstant->Value: Find (1, 2, 3); Expected variable or vector\n"},
    {"<PixelShaderConstant Type=\"Float4\"/>", "Error in PixelShaderConstant->Value: Find ; Expected variable or vector\n"},
    // Shaders and declarations.
    {"<VertexShader Link=\"BumpVS\"/>", "Can't find link to vertex shader BumpVS\n"},
    {"<PixelShader Link=\"BumpPS\"/>", "Can't find link to pixel shader BumpPS\n"},
    {"<PixelShader><Match Value=\"SpecularPow\" Equal=\"3\"/></PixelShader>", "Expected variable in 'Value' attribute\n"},
    {"<PixelShader><Match Value=\"Variable:SpecularPow\" Equal=\"three\"/></PixelShader>",
     "Expected integer in 'Equal' attribute\n"},
    {"<VertexShader><Declaration><Stream><Register Number=\"0\" Type=\"Float3\"/></Stream></Declaration></VertexShader>",
     "Error in Declaration->Stream->Register->Semantics: empty value\n"},
    {"<VertexShader><Declaration><Stream><Register Number=\"v0\" Type=\"Float3\" Semantics=\"Position\"/></Stream>"
     "</Declaration></VertexShader>",
     "Error in Declaration->Stream->Register->Number: Find v0; Expected Integer\n"},
    {"<VertexShader><Declaration><Stream><Register Number=\"0\" Type=\"Float5\" Semantics=\"Position\"/></Stream>"
     "</Declaration></VertexShader>",
     "Error in Declaration->Stream->Register->Type: Find Float5; Expected one of: COLOR, FLOAT1, FLOAT2, FLOAT3, "
     "FLOAT4, SHORT2, SHORT4, UBYTE4\n"},
    {"<VertexShader><Declaration><Stream><Register Number=\"0\" Type=\"Float3\" Semantics=\"Fog\"/></Stream>"
     "</Declaration></VertexShader>",
     "Error in Declaration->Stream->Register->Semantic: Find Fog; Expected one of: BINORMAL, BLENDINDICES, "
     "BLENDWEIGHT, COLOR, NORMAL, POSITION, TANGENT, TEXCOORD\n"},
    {"<PixelShader><Code><![CDATA[ps_1_1\nmov r0, c9x\n]]></Code></PixelShader>", nullptr}, // see the shader tests
};

// Runs each broken row as a pass of its own. A mistake inside a pass does not make the read fail:
// ReadPass still returns true, the mistake is reported as one message, and the pass is there but
// holds nothing. All three parts are checked for each row.
TEST_F(EffectReaderTest, EveryKindOfBadInputGivesItsMessageAndAddsNothing)
{
    for (const BrokenCase& c : kBrokenPasses)
    {
        // Rows without a message are passed over before anything is read, so the pixel shader row
        // with the register c9x is not exercised by this loop.
        if (!c.pszMessage)
            continue;
        // The assertions in this loop end the whole test at the first row that breaks them,
        // because the lines after them index Messages() and use the first pass. The body is
        // streamed into the failure text, since the line number alone would not tell which row it
        // was.
        ASSERT_TRUE(ReadPass(c.pszBody)) << c.pszBody;
        // Exactly one message is expected on each round, so the messages of an earlier read must
        // be gone by the time the next one is done. If they piled up, the second row would already
        // find two.
        ASSERT_EQ(1u, Messages().size()) << c.pszBody << "\n" << AllMessages();
        // The message is a string object, so this compares the text and not the pointers.
        EXPECT_EQ(c.pszMessage, Messages()[0]) << c.pszBody;
        const Pass& pass = FirstPass();
        // Checks all nine lists of the pass, not just the one the broken element would have gone
        // to, so an entry filed under the wrong kind is caught as well. A new list in Pass has to
        // be added to this condition to be covered.
        EXPECT_TRUE(pass.m_RenderStates.empty() && pass.m_TextureStageStates.empty() && pass.m_SamplerStates.empty() &&
                    pass.m_Textures.empty() && pass.m_Transforms.empty() && pass.m_VertexShaders.empty() &&
                    pass.m_PixelShaders.empty() && pass.m_VertexShaderConstants.empty() &&
                    pass.m_PixelShaderConstants.empty())
            << c.pszBody;
    }
}

// Covers input that is refused as a whole, where Read returns false and leaves no techniques.
// Three cases are told apart: text that is not well-formed gives the parser's error, a wrong root
// element gives no message, and text nested too deep gives a message of its own.
TEST_F(EffectReaderTest, BrokenDocumentsFailWithTheParsersErrorAndLine)
{
    // In turn: a text that ends with elements still open, an end tag that does not match its start
    // tag, and no text at all. The first holds a complete, valid render state before the break, so
    // a reader that kept what it had collected so far would leave a technique behind and fail the
    // check below.
    const char* const texts[] = {
        "<Effect><Name>Cut</Name>\n<Technique><Pass>\n<RenderState State=\"Lighting\" Value=\"TRUE\"/>",
        "<Effect><Name>Cut</Name></Effekt>",
        "",
    };
    for (const char* pszText : texts)
    {
        EXPECT_FALSE(Read(pszText)) << pszText;
        EXPECT_TRUE(m_Effect.m_Techniques.empty()) << pszText;
        ASSERT_EQ(1u, Messages().size()) << pszText;
        // A find result of 0 means that the message starts with this prefix. The rest is the XML
        // parser's own wording, which is left open here so that the test does not depend on it.
        EXPECT_EQ(0u, Messages()[0].find("Error: effect text is not well-formed XML: ")) << Messages()[0];
        // The line number itself is not compared, just that one is reported.
        EXPECT_NE(std::string::npos, Messages()[0].find("(line ")) << Messages()[0];
    }
    // Well-formed, but the root is Effects and not Effect. Such a document is refused without a
    // message, so a caller has the return value alone to go by. The empty list also shows that the
    // messages of the reads above were cleared.
    EXPECT_FALSE(Read("<Effects><Technique/></Effects>"));
    EXPECT_TRUE(Messages().empty());

    // Nested past what the parser's stack takes (a damaged file once hung
    // the reader this way): refused before it is parsed.
    std::string strDeep = "<Effect><Name>Deep</Name><Technique><Pass>";
    // With Effect, Technique and Pass around them, the innermost Stage lies 100003 levels deep,
    // far past the limit of 256. The Stage elements are left open on purpose: the text is also not
    // well-formed, so getting the depth message and not the parser's error shows that the depth is
    // checked first.
    for (int i = 0; i < 100000; ++i)
        strDeep += "<Stage>";
    EXPECT_FALSE(Read(strDeep + "</Pass></Technique></Effect>"));
    EXPECT_TRUE(m_Effect.m_Techniques.empty());
    // A single message is expected for the whole document, not one for each level past the limit.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("Error: effect text nests its elements more than 256 levels deep; it is not read\n", Messages()[0]);
}

// Messages are collected during the read and reach the log through a separate call, which has to
// come after the read.
TEST_F(EffectReaderTest, MessagesGoToTheLogWhenAsked)
{
    // The result is not looked at here, because the pass is there just to produce one known
    // message: a View transform whose value is not a variable.
    ReadPass("<Transform State=\"View\" Value=\"1\"/>");
    m_Reader.WriteMessagesToLog();
    // In the log the message is preceded by " - " and keeps its own newline. The text is searched
    // for and not compared as a whole, so other log lines do not disturb the test.
    EXPECT_NE(std::string::npos, LogSinceStart().find(" - Transformation value must be variable\n"));
}

// One document that exercises the structure above the pass: the effect's name, its conditions, and
// which techniques and passes are kept, in what order.
TEST_F(EffectReaderTest, ReadsNameConditionTechniquesAndPassesInDocumentOrder)
{
    // The lower-case root and the upper-case TECHNIQUE show that element names are matched without
    // regard to case. An element the reader has no use for, such as Description, is skipped, and
    // so are the XML declaration and the comment.
    ASSERT_TRUE(Read("<?xml version=\"1.0\"?><!-- made by hand -->"
                     "<effect><Description>ignored</Description><Name>BasicDiffuse</Name>"
                     "<Condition><Texture Type=\"2D\">Diffuse</Texture><Texture>Bump</Texture><Texture/></Condition>"
                     "<TECHNIQUE><Name>First</Name><Pass/><Pass><Disabled/></Pass><Pass/></TECHNIQUE>"
                     "<Technique><Name>Dropped</Name><Pass/><Disabled/></Technique>"
                     "<Technique/>"
                     "<Name>Renamed</Name><Technique><Name>Last</Name></Technique></effect>"));
    // The document has two Name elements directly under the root, and the later one wins.
    EXPECT_EQ("Renamed", m_Effect.GetName());
    // Three Texture elements give two conditions, since the empty one adds none. A Texture without
    // a Type attribute is kept with an empty type.
    ASSERT_EQ(2u, m_Effect.m_Conditions.size());
    EXPECT_EQ(Effect::ConditionTexture("Diffuse", "2D"), m_Effect.m_Conditions[0]);
    EXPECT_EQ(Effect::ConditionTexture("Bump", ""), m_Effect.m_Conditions[1]);
    // Four Technique elements give three entries. A technique without any passes still counts as
    // one, as the empty pass list at index 1 shows.
    ASSERT_EQ(3u, m_Effect.m_Techniques.size());
    EXPECT_EQ("First", m_Effect.m_Techniques[0].GetName());
    // Three passes are written, and the one holding Disabled is left out. Pass indices therefore
    // count the passes that were kept and not the elements in the text.
    EXPECT_EQ(2u, m_Effect.m_Techniques[0].GetPasses().size());
    // A technique takes the effect name that holds at its place in the document. The first
    // technique comes before the second Name element and so keeps BasicDiffuse, while the last one
    // comes after it and gets Renamed. Moving a Name element therefore changes the result.
    EXPECT_EQ("BasicDiffuse", m_Effect.m_Techniques[0].GetEffectName());
    EXPECT_TRUE(m_Effect.m_Techniques[1].GetPasses().empty());
    EXPECT_EQ("Renamed", m_Effect.m_Techniques[2].GetEffectName());
    // Skipped and disabled elements are not mistakes, so none of them may leave a message.
    EXPECT_TRUE(Messages().empty());
}

// The stage number is the position of the Stage element within the pass. A disabled stage adds no
// entries but still uses up its number; otherwise the states that follow would move to the wrong
// texture stage.
TEST_F(EffectReaderTest, StagesCountEveryStageElementAndStopAtEight)
{
    // These are stages 0, 1 and 2. In stage 1 Disabled comes first, so its ColorOp is dropped. In
    // stage 2 it stands in the middle: the ColorOp before it is kept and the sampler state after
    // it is not. Within a stage, Disabled thus acts from its place onwards.
    std::string strBody = "<Stage><TextureStageState State=\"ColorOp\" Value=\"SelectArg1\"/></Stage>"
                          "<Stage><Disabled/><TextureStageState State=\"ColorOp\" Value=\"Add\"/></Stage>"
                          "<Stage><TextureStageState State=\"ColorOp\" Value=\"Modulate\"/><Disabled/>"
                          "<SamplerState State=\"MagFilter\" Value=\"Point\"/></Stage>";
    // Adds six more stages, numbers 3 to 8, which makes nine in all. Eight is the limit, so the
    // last one must be refused.
    for (int i = 3; i < 9; ++i)
        strBody += "<Stage><SamplerState State=\"MinFilter\" Value=\"Linear\"/></Stage>";
    ASSERT_TRUE(ReadPass(strBody));
    const Pass& pass = FirstPass();
    // Stages 0 and 2 give one entry each. The second entry carries stage number 2 and not 1, which
    // shows that the disabled stage was counted.
    ASSERT_EQ(2u, pass.m_TextureStageStates.size());
    EXPECT_EQ(0u, pass.m_TextureStageStates[0].stage);
    EXPECT_EQ(2u, pass.m_TextureStageStates[1].stage);
    // A literal value is also held in a variable object, so it is read through pVariable in the
    // same way as a named one.
    EXPECT_EQ(static_cast<DWORD>(D3DTOP_MODULATE), pass.m_TextureStageStates[1].pVariable->m_dwValue);
    // Six MinFilter states are written and the one in stage 8 is refused, which leaves five. The
    // MagFilter of stage 2 would make it six if it were read.
    ASSERT_EQ(5u, pass.m_SamplerStates.size()); // stages 3 to 7
    EXPECT_EQ(7u, pass.m_SamplerStates.back().stage);
    // Stages past the limit are reported, but the read still succeeds and the first eight are
    // kept.
    ASSERT_EQ(1u, Messages().size());
    EXPECT_EQ("Error: Stage 8 of the pass is ignored: a pass has at most 8 stages\n", Messages()[0]);
}

// A value of the form Variable:Name refers to a variable that belongs to the technique. The same
// name gives the same object wherever it is used, so one assignment reaches each state that refers
// to it, and the technique records which passes use each name.
TEST_F(EffectReaderTest, VariableReferencesAreSharedAndNotedPerPass)
{
    // The prefix is written in three ways to show that its case does not matter. Factor is used by
    // two different states in two passes, and the last render state has the prefix with no name
    // after it, which is accepted without a message.
    ASSERT_TRUE(Read("<Effect><Name>E</Name><Technique>"
                     "<Pass><RenderState State=\"TextureFactor\" Value=\"VARIABLE:Factor\"/>"
                     "<Stage><Texture Value=\"Variable:DiffuseTexture\"/>"
                     "<TextureStageState State=\"TexCoordIndex\" Value=\"variable:DiffuseTexCoordIndex\"/></Stage>"
                     "<Transform State=\"Texture0\" Value=\"Variable:DiffuseTransformMatrix\"/></Pass>"
                     "<Pass><RenderState State=\"Ambient\" Value=\"Variable:Factor\"/>"
                     "<RenderState State=\"Lighting\" Value=\"Variable:\"/></Pass>"
                     "</Technique></Effect>"));
    EXPECT_TRUE(Messages().empty()) << AllMessages();
    Technique& technique = FirstTechnique();
    const std::vector<Pass>& passes = technique.GetPasses();
    EffectVariablePtr pFactor = technique.GetVariable("Factor").pVariable;
    // These compare pointers and not values: two separate variables with equal contents would
    // fail.
    EXPECT_EQ(pFactor, passes[0].m_RenderStates[0].pVariable);
    EXPECT_EQ(pFactor, passes[1].m_RenderStates[0].pVariable);
    EXPECT_EQ("E", pFactor->m_strEffectName);
    // The sets hold pass indices, counted from 0. The extra parentheses around the braces are
    // needed because the preprocessor would otherwise split the macro's argument at the comma
    // between 0 and 1.
    EXPECT_EQ((std::set<int>{0, 1}), *technique.GetPassUsage("Factor"));
    EXPECT_EQ((std::set<int>{0}), *technique.GetPassUsage("DiffuseTexture"));
    // An empty name is a name like any other here, and looking it up gives the very object that
    // the state holds.
    EXPECT_EQ(technique.GetVariable("").pVariable, passes[1].m_RenderStates[1].pVariable);
    EXPECT_EQ(technique.GetVariable("DiffuseTransformMatrix").pVariable, passes[0].m_Transforms[0].pVariable);
    EXPECT_EQ(static_cast<DWORD>(D3DTS_TEXTURE0), static_cast<DWORD>(passes[0].m_Transforms[0].type));
}

// Every state name, each with a value of its rule, against the SDK's constants.
struct StateCase
{
    // The element name as written into the XML. It also decides which list of the pass the result
    // is looked for in, so it must be spelled exactly like this.
    const char* pszElement; // RenderState, TextureStageState or SamplerState
    const char* pszState;
    const char* pszValue;
    // The Direct3D constant for the state, kept as a DWORD because the three kinds of state use
    // different enum types.
    DWORD dwState;
    // The expected value as the device would take it: an enum constant, a number, TRUE or FALSE,
    // or the bits of a float.
    DWORD dwValue;
};

// The values also pin down how text is read. Names ignore case, as in "cw". Numbers follow the C
// prefixes, so 0x80 is hexadecimal and "010" is octal and gives 8. Leading spaces are skipped, as
// in "  15", and text after a float is ignored, as in "0.25 and more". Flags joined by a bar are
// combined: Count3|Projected is 3 | 256 = 259. Each render state may appear just once here,
// because the test counts these rows.
const StateCase kStates[] = {
    {"RenderState", "ZEnable", "UseW", D3DRS_ZENABLE, D3DZB_USEW},
    {"RenderState", "FillMode", "Wireframe", D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {"RenderState", "ShadeMode", "Flat", D3DRS_SHADEMODE, D3DSHADE_FLAT},
    {"RenderState", "ZWriteEnable", "false", D3DRS_ZWRITEENABLE, FALSE},
    {"RenderState", "AlphaTestEnable", "true", D3DRS_ALPHATESTENABLE, TRUE},
    {"RenderState", "LastPixel", "TRUE", D3DRS_LASTPIXEL, TRUE},
    {"RenderState", "SrcBlend", "SrcAlpha", D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {"RenderState", "DestBlend", "BothInvSrcAlpha", D3DRS_DESTBLEND, D3DBLEND_BOTHINVSRCALPHA},
    {"RenderState", "CullMode", "cw", D3DRS_CULLMODE, D3DCULL_CW},
    {"RenderState", "ZFunc", "LessEqual", D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {"RenderState", "AlphaRef", "0x80", D3DRS_ALPHAREF, 0x80},
    {"RenderState", "AlphaFunc", "GreaterEqual", D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL},
    {"RenderState", "DitherEnable", "True", D3DRS_DITHERENABLE, TRUE},
    {"RenderState", "AlphaBlendEnable", "TRUE", D3DRS_ALPHABLENDENABLE, TRUE},
    {"RenderState", "FogEnable", "False", D3DRS_FOGENABLE, FALSE},
    {"RenderState", "SpecularEnable", "true", D3DRS_SPECULARENABLE, TRUE},
    {"RenderState", "FogColor", "0xFF102030", D3DRS_FOGCOLOR, 0xFF102030},
    {"RenderState", "FogTableMode", "Exp2", D3DRS_FOGTABLEMODE, D3DFOG_EXP2},
    {"RenderState", "FogStart", "10.5", D3DRS_FOGSTART, FloatBits(10.5f)},
    {"RenderState", "FogEnd", "1e3", D3DRS_FOGEND, FloatBits(1000.0f)},
    {"RenderState", "FogDensity", "0.25 and more", D3DRS_FOGDENSITY, FloatBits(0.25f)},
    {"RenderState", "DepthBias", "-0.0001", D3DRS_DEPTHBIAS, FloatBits(-0.0001f)},
    {"RenderState", "RangeFogEnable", "true", D3DRS_RANGEFOGENABLE, TRUE},
    {"RenderState", "StencilEnable", "true", D3DRS_STENCILENABLE, TRUE},
    {"RenderState", "StencilFail", "Keep", D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {"RenderState", "StencilZFail", "IncrSat", D3DRS_STENCILZFAIL, D3DSTENCILOP_INCRSAT},
    {"RenderState", "StencilPass", "Decr", D3DRS_STENCILPASS, D3DSTENCILOP_DECR},
    {"RenderState", "StencilFunc", "NotEqual", D3DRS_STENCILFUNC, D3DCMP_NOTEQUAL},
    {"RenderState", "StencilRef", "3", D3DRS_STENCILREF, 3},
    {"RenderState", "StencilMask", "0xFF", D3DRS_STENCILMASK, 0xFF},
    {"RenderState", "StencilWriteMask", "010", D3DRS_STENCILWRITEMASK, 8},
    {"RenderState", "TextureFactor", "0x80808080", D3DRS_TEXTUREFACTOR, 0x80808080},
    {"RenderState", "Wrap0", "1", D3DRS_WRAP0, 1},
    {"RenderState", "Wrap1", "2", D3DRS_WRAP1, 2},
    {"RenderState", "Wrap2", "3", D3DRS_WRAP2, 3},
    {"RenderState", "Wrap3", "4", D3DRS_WRAP3, 4},
    {"RenderState", "Wrap4", "5", D3DRS_WRAP4, 5},
    {"RenderState", "Wrap5", "6", D3DRS_WRAP5, 6},
    {"RenderState", "Wrap6", "7", D3DRS_WRAP6, 7},
    {"RenderState", "Wrap7", "  15", D3DRS_WRAP7, 15},
    {"RenderState", "Clipping", "false", D3DRS_CLIPPING, FALSE},
    {"RenderState", "Lighting", "true", D3DRS_LIGHTING, TRUE},
    {"RenderState", "Ambient", "0x00404040", D3DRS_AMBIENT, 0x00404040},
    {"RenderState", "FogVertexMode", "Linear", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
    {"RenderState", "ColorVertex", "true", D3DRS_COLORVERTEX, TRUE},
    {"RenderState", "LocalViewer", "false", D3DRS_LOCALVIEWER, FALSE},
    {"RenderState", "NormalizeNormals", "true", D3DRS_NORMALIZENORMALS, TRUE},
    {"RenderState", "DiffuseMaterialSource", "Color1", D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {"RenderState", "SpecularMaterialSource", "Color2", D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {"RenderState", "AmbientMaterialSource", "Material", D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {"RenderState", "EmissiveMaterialSource", "Color1", D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_COLOR1},
    {"RenderState", "VertexBlend", "Tweening", D3DRS_VERTEXBLEND, D3DVBF_TWEENING},
    {"RenderState", "ClipPlaneEnable", "1", D3DRS_CLIPPLANEENABLE, 1},
    {"RenderState", "PointSize", "2", D3DRS_POINTSIZE, FloatBits(2.0f)},
    {"RenderState", "PointSizeMin", "1", D3DRS_POINTSIZE_MIN, FloatBits(1.0f)},
    {"RenderState", "PointSpriteEnable", "true", D3DRS_POINTSPRITEENABLE, TRUE},
    {"RenderState", "PointScaleEnable", "true", D3DRS_POINTSCALEENABLE, TRUE},
    {"RenderState", "PointScaleA", "0.5", D3DRS_POINTSCALE_A, FloatBits(0.5f)},
    {"RenderState", "PointScaleB", "0.25", D3DRS_POINTSCALE_B, FloatBits(0.25f)},
    {"RenderState", "PointScaleC", "0.125", D3DRS_POINTSCALE_C, FloatBits(0.125f)},
    {"RenderState", "MultisampleAntialias", "false", D3DRS_MULTISAMPLEANTIALIAS, FALSE},
    {"RenderState", "MultisampleMask", "0xFFFFFFFF", D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {"RenderState", "PatchEdgeStyle", "Continuous", D3DRS_PATCHEDGESTYLE, D3DPATCHEDGE_CONTINUOUS},
    {"RenderState", "DebugMonitorToken", "Disable", D3DRS_DEBUGMONITORTOKEN, D3DDMT_DISABLE},
    {"RenderState", "PointSizeMax", "64", D3DRS_POINTSIZE_MAX, FloatBits(64.0f)},
    {"RenderState", "IndexedVertexBlendEnable", "false", D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {"RenderState", "ColorWriteEnable", "0xF", D3DRS_COLORWRITEENABLE, 0xF},
    {"RenderState", "TweenFactor", "0.75", D3DRS_TWEENFACTOR, FloatBits(0.75f)},
    {"RenderState", "BlendOp", "RevSubtract", D3DRS_BLENDOP, D3DBLENDOP_REVSUBTRACT},
    {"TextureStageState", "ColorOp", "Modulate2x", D3DTSS_COLOROP, D3DTOP_MODULATE2X},
    {"TextureStageState", "ColorArg1", "Texture", D3DTSS_COLORARG1, D3DTA_TEXTURE},
    {"TextureStageState", "ColorArg2", "Diffuse", D3DTSS_COLORARG2, D3DTA_DIFFUSE},
    {"TextureStageState", "AlphaOp", "ModulateInvColorAddAlpha", D3DTSS_ALPHAOP, D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    {"TextureStageState", "AlphaArg1", "TFactor", D3DTSS_ALPHAARG1, D3DTA_TFACTOR},
    {"TextureStageState", "AlphaArg2", "Current", D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {"TextureStageState", "BumpEnvMat00", "0.5", D3DTSS_BUMPENVMAT00, FloatBits(0.5f)},
    {"TextureStageState", "BumpEnvMat01", "-0.5", D3DTSS_BUMPENVMAT01, FloatBits(-0.5f)},
    {"TextureStageState", "BumpEnvMat10", "1", D3DTSS_BUMPENVMAT10, FloatBits(1.0f)},
    {"TextureStageState", "BumpEnvMat11", "2", D3DTSS_BUMPENVMAT11, FloatBits(2.0f)},
    {"TextureStageState", "TexCoordIndex", "2", D3DTSS_TEXCOORDINDEX, 2},
    {"TextureStageState", "TexCoordIndex", "CameraSpaceReflectionVector", D3DTSS_TEXCOORDINDEX,
     D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
    {"TextureStageState", "TexCoordIndex", "cameraspacenormal", D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL},
    {"TextureStageState", "TexCoordIndex", "CameraSpacePosition", D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION},
    {"TextureStageState", "BumpEnvLScale", "4", D3DTSS_BUMPENVLSCALE, FloatBits(4.0f)},
    {"TextureStageState", "BumpEnvLOffset", "0", D3DTSS_BUMPENVLOFFSET, FloatBits(0.0f)},
    {"TextureStageState", "TextureTransformFlags", "Count2", D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {"TextureStageState", "TextureTransformFlags", "Count3|Projected", D3DTSS_TEXTURETRANSFORMFLAGS,
     D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
    {"TextureStageState", "ColorArg0", "Specular", D3DTSS_COLORARG0, D3DTA_SPECULAR},
    {"TextureStageState", "AlphaArg0", "Temp", D3DTSS_ALPHAARG0, D3DTA_TEMP},
    {"TextureStageState", "ResultArg", "SelectMask", D3DTSS_RESULTARG, D3DTA_SELECTMASK},
    {"SamplerState", "AddressU", "Clamp", D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {"SamplerState", "AddressV", "MirrorOnce", D3DSAMP_ADDRESSV, D3DTADDRESS_MIRRORONCE},
    {"SamplerState", "AddressW", "Border", D3DSAMP_ADDRESSW, D3DTADDRESS_BORDER},
    {"SamplerState", "BorderColor", "0xFF000000", D3DSAMP_BORDERCOLOR, 0xFF000000},
    {"SamplerState", "MagFilter", "Anisotropic", D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC},
    {"SamplerState", "MinFilter", "Linear", D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {"SamplerState", "MipFilter", "None", D3DSAMP_MIPFILTER, D3DTEXF_NONE},
    {"SamplerState", "MipMapLodBias", "-1.5", D3DSAMP_MIPMAPLODBIAS, FloatBits(-1.5f)},
    {"SamplerState", "MaxMipLevel", "2", D3DSAMP_MAXMIPLEVEL, 2},
    {"SamplerState", "MaxAnisotropy", "16", D3DSAMP_MAXANISOTROPY, 16},
};

// Every value name of the tables that the state list above leaves out.
struct ValueCase
{
    // The first three fields mean the same as in StateCase. There is no state constant, because
    // each state used here is already checked against its constant in the list above.
    const char* pszElement;
    const char* pszState;
    const char* pszValue;
    DWORD dwValue;
};

// The same word can stand for different numbers depending on the state, so each row names one. Add
// is D3DBLENDOP_ADD for BlendOp but D3DTOP_ADD for ColorOp, and Zero differs between SrcBlend and
// StencilFail. States may repeat freely in this table, since its rows are left out of the count of
// render state names.
const ValueCase kMoreValues[] = {
    {"RenderState", "ZEnable", "False", D3DZB_FALSE}, {"RenderState", "ZEnable", "True", D3DZB_TRUE},
    {"RenderState", "FillMode", "Point", D3DFILL_POINT}, {"RenderState", "FillMode", "Solid", D3DFILL_SOLID},
    {"RenderState", "ShadeMode", "Gouraud", D3DSHADE_GOURAUD}, {"RenderState", "ShadeMode", "Phong", D3DSHADE_PHONG},
    {"RenderState", "SrcBlend", "Zero", D3DBLEND_ZERO}, {"RenderState", "SrcBlend", "One", D3DBLEND_ONE},
    {"RenderState", "SrcBlend", "SrcColor", D3DBLEND_SRCCOLOR},
    {"RenderState", "SrcBlend", "InvSrcColor", D3DBLEND_INVSRCCOLOR},
    {"RenderState", "SrcBlend", "InvSrcAlpha", D3DBLEND_INVSRCALPHA},
    {"RenderState", "SrcBlend", "DestAlpha", D3DBLEND_DESTALPHA},
    {"RenderState", "SrcBlend", "InvDestAlpha", D3DBLEND_INVDESTALPHA},
    {"RenderState", "SrcBlend", "DestColor", D3DBLEND_DESTCOLOR},
    {"RenderState", "SrcBlend", "InvDestColor", D3DBLEND_INVDESTCOLOR},
    {"RenderState", "SrcBlend", "SrcAlphaSat", D3DBLEND_SRCALPHASAT},
    {"RenderState", "SrcBlend", "BothSrcAlpha", D3DBLEND_BOTHSRCALPHA},
    {"RenderState", "CullMode", "None", D3DCULL_NONE}, {"RenderState", "CullMode", "CCW", D3DCULL_CCW},
    {"RenderState", "ZFunc", "Never", D3DCMP_NEVER}, {"RenderState", "ZFunc", "Less", D3DCMP_LESS},
    {"RenderState", "ZFunc", "Equal", D3DCMP_EQUAL}, {"RenderState", "ZFunc", "Greater", D3DCMP_GREATER},
    {"RenderState", "ZFunc", "Always", D3DCMP_ALWAYS}, {"RenderState", "FogTableMode", "None", D3DFOG_NONE},
    {"RenderState", "FogTableMode", "Exp", D3DFOG_EXP}, {"RenderState", "StencilFail", "Zero", D3DSTENCILOP_ZERO},
    {"RenderState", "StencilFail", "Replace", D3DSTENCILOP_REPLACE},
    {"RenderState", "StencilFail", "DecrSat", D3DSTENCILOP_DECRSAT},
    {"RenderState", "StencilFail", "Invert", D3DSTENCILOP_INVERT},
    {"RenderState", "StencilFail", "Incr", D3DSTENCILOP_INCR},
    {"RenderState", "VertexBlend", "Disable", D3DVBF_DISABLE},
    {"RenderState", "VertexBlend", "1Weights", D3DVBF_1WEIGHTS},
    {"RenderState", "VertexBlend", "2Weights", D3DVBF_2WEIGHTS},
    {"RenderState", "VertexBlend", "3Weights", D3DVBF_3WEIGHTS},
    {"RenderState", "VertexBlend", "0Weights", D3DVBF_0WEIGHTS},
    {"RenderState", "PatchEdgeStyle", "Discrete", D3DPATCHEDGE_DISCRETE},
    {"RenderState", "DebugMonitorToken", "Enable", D3DDMT_ENABLE}, {"RenderState", "BlendOp", "Add", D3DBLENDOP_ADD},
    {"RenderState", "BlendOp", "Subtract", D3DBLENDOP_SUBTRACT}, {"RenderState", "BlendOp", "Min", D3DBLENDOP_MIN},
    {"RenderState", "BlendOp", "Max", D3DBLENDOP_MAX}, {"TextureStageState", "ColorOp", "Disable", D3DTOP_DISABLE},
    {"TextureStageState", "ColorOp", "SelectArg1", D3DTOP_SELECTARG1},
    {"TextureStageState", "ColorOp", "SelectArg2", D3DTOP_SELECTARG2},
    {"TextureStageState", "ColorOp", "Modulate", D3DTOP_MODULATE},
    {"TextureStageState", "ColorOp", "Modulate4x", D3DTOP_MODULATE4X},
    {"TextureStageState", "ColorOp", "Add", D3DTOP_ADD},
    {"TextureStageState", "ColorOp", "AddSigned", D3DTOP_ADDSIGNED},
    {"TextureStageState", "ColorOp", "AddSigned2x", D3DTOP_ADDSIGNED2X},
    {"TextureStageState", "ColorOp", "Subtract", D3DTOP_SUBTRACT},
    {"TextureStageState", "ColorOp", "AddSmooth", D3DTOP_ADDSMOOTH},
    {"TextureStageState", "ColorOp", "BlendDiffuseAlpha", D3DTOP_BLENDDIFFUSEALPHA},
    {"TextureStageState", "ColorOp", "BlendTextureAlpha", D3DTOP_BLENDTEXTUREALPHA},
    {"TextureStageState", "ColorOp", "BlendFactorAlpha", D3DTOP_BLENDFACTORALPHA},
    {"TextureStageState", "ColorOp", "BlendTextureAlphaPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {"TextureStageState", "ColorOp", "BlendCurrentAlpha", D3DTOP_BLENDCURRENTALPHA},
    {"TextureStageState", "ColorOp", "PreModulate", D3DTOP_PREMODULATE},
    {"TextureStageState", "ColorOp", "ModulateAlphaAddColor", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"TextureStageState", "ColorOp", "ModulateColorAddAlpha", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"TextureStageState", "ColorOp", "ModulateInvAlphaAddColor", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"TextureStageState", "ColorOp", "BumpEnvMap", D3DTOP_BUMPENVMAP},
    {"TextureStageState", "ColorOp", "BumpEnvMapLuminance", D3DTOP_BUMPENVMAPLUMINANCE},
    {"TextureStageState", "ColorOp", "DotProduct3", D3DTOP_DOTPRODUCT3},
    {"TextureStageState", "ColorOp", "MultiplyAdd", D3DTOP_MULTIPLYADD},
    {"TextureStageState", "ColorOp", "Lerp", D3DTOP_LERP},
    {"TextureStageState", "TextureTransformFlags", "Disable", D3DTTFF_DISABLE},
    {"TextureStageState", "TextureTransformFlags", "Count1", D3DTTFF_COUNT1},
    {"TextureStageState", "TextureTransformFlags", "Count3", D3DTTFF_COUNT3},
    {"TextureStageState", "TextureTransformFlags", "Count4", D3DTTFF_COUNT4},
    {"TextureStageState", "TextureTransformFlags", "Projected", D3DTTFF_PROJECTED},
    {"TextureStageState", "TextureTransformFlags", "COUNT1|PROJECTED", D3DTTFF_COUNT1 | D3DTTFF_PROJECTED},
    {"TextureStageState", "TextureTransformFlags", "count2|projected", D3DTTFF_COUNT2 | D3DTTFF_PROJECTED},
    {"TextureStageState", "TextureTransformFlags", "Count4|Projected", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED},
    {"SamplerState", "AddressU", "Wrap", D3DTADDRESS_WRAP}, {"SamplerState", "AddressU", "Mirror", D3DTADDRESS_MIRROR},
    {"SamplerState", "MagFilter", "Point", D3DTEXF_POINT},
};

// A state element of a pass.
std::string StateElement(const char* pszElement, const char* pszState, const char* pszValue)
{
    // The first piece is made a std::string because two plain C strings cannot be joined with a
    // plus sign. Nothing is escaped, so the arguments must not contain quotes, ampersands or angle
    // brackets.
    return std::string("<") + pszElement + " State=\"" + pszState + "\" Value=\"" + pszValue + "\"/>";
}

// An exact, case-sensitive comparison. Whatever is not a RenderState is taken to belong inside a
// Stage, which holds for the other two element names in the tables.
bool IsRenderState(const char* pszElement)
{
    return std::strcmp(pszElement, "RenderState") == 0;
}

// Writes all rows of both tables into one pass, reads it once, and then walks the tables again in
// the same order to compare each row with the entry it produced. This works because the reader
// keeps one entry per element in document order and does not merge repeated states, such as the
// many ColorOp rows.
TEST_F(EffectReaderTest, EveryStateAndValueNameResolves)
{
    // Render states stand in the pass, stage and sampler states in its second stage.
    std::string strBody, strStage;
    // The conditional picks the string to append to. Splitting the rows this way changes the order
    // between kinds but keeps it within each kind, which is what the counters below rely on.
    for (const StateCase& c : kStates)
        (IsRenderState(c.pszElement) ? strBody : strStage) += StateElement(c.pszElement, c.pszState, c.pszValue);
    // These rows must be appended after those of kStates, because the checks below go through the
    // tables in that order.
    for (const ValueCase& c : kMoreValues)
        (IsRenderState(c.pszElement) ? strBody : strStage) += StateElement(c.pszElement, c.pszState, c.pszValue);
    // World is not among them, since the reader refuses it. The last name is in lower case to show
    // that case does not matter here either.
    const char* const transforms[] = {"View", "Projection", "Texture0", "Texture1", "Texture2",
                                      "Texture3", "Texture4", "Texture5", "Texture6", "texture7"};
    for (const char* pszTransform : transforms)
        strBody += std::string("<Transform State=\"") + pszTransform + "\" Value=\"Variable:M\"/>";
    // The empty first Stage puts the states in stage 1. In stage 0 a stage number that was never
    // set and happened to be zero would go unnoticed.
    ASSERT_TRUE(ReadPass(strBody + "<Stage/><Stage>" + strStage + "</Stage>"));
    // A single unknown name would add a message and drop its entry, shifting all later comparisons
    // of that kind, so the test stops here and shows the messages.
    ASSERT_TRUE(Messages().empty()) << AllMessages();

    // The pass's entries of each kind, in the order they were written.
    const Pass& pass = FirstPass();
    // One position for each list. They move forward separately, because the tables mix the kinds
    // while the pass keeps them apart.
    size_t render = 0, stage = 0, sampler = 0;
    struct Entry
    {
        DWORD state, value;
    };
    // Returns the next entry not yet looked at in the list for this kind of element. Each call
    // moves a counter, so it must be called exactly once per table row. The access through at()
    // throws if the list is too short, which fails the test and does not read past its end.
    auto next = [&](const char* pszElement) -> Entry
    {
        if (IsRenderState(pszElement))
        {
            const Pass::RenderStateEntry& entry = pass.m_RenderStates.at(render++);
            return {static_cast<DWORD>(entry.state), entry.pVariable->m_dwValue};
        }
        // Both lists hold the same entry type, so one reference serves for either. Only the chosen
        // branch is evaluated, so just one of the two counters moves.
        const Pass::StageStateEntry& entry = std::strcmp(pszElement, "TextureStageState") == 0
                                                 ? pass.m_TextureStageStates.at(stage++)
                                                 : pass.m_SamplerStates.at(sampler++);
        // An EXPECT is used because the ASSERT macros return without a value, which does not
        // compile in a function that returns an Entry.
        EXPECT_EQ(1u, entry.stage);
        return {static_cast<DWORD>(entry.type), entry.pVariable->m_dwValue};
    };
    for (const StateCase& c : kStates)
    {
        // Taken once and stored, because a second call would already give the entry of the next
        // row.
        const Entry entry = next(c.pszElement);
        EXPECT_EQ(c.dwState, entry.state) << c.pszState;
        EXPECT_EQ(c.dwValue, entry.value) << c.pszState << " = " << c.pszValue;
    }
    // Counts the render state rows of the second table, so that they can be taken off the total
    // below.
    size_t moreRender = 0;
    for (const ValueCase& c : kMoreValues)
    {
        // The macro evaluates its arguments once, so the counter moves by one here as well.
        EXPECT_EQ(c.dwValue, next(c.pszElement).value) << c.pszState << " = " << c.pszValue;
        moreRender += IsRenderState(c.pszElement) ? 1 : 0;
    }
    // The loops have used as many entries as there are table rows. Equal sizes show that the
    // reader added nothing beyond them.
    EXPECT_EQ(render, pass.m_RenderStates.size());
    EXPECT_EQ(stage, pass.m_TextureStageStates.size());
    EXPECT_EQ(sampler, pass.m_SamplerStates.size());
    // What remains are the render state rows of kStates, one for each name. 69 is also the number
    // of names listed in the message for an unknown render state in kBrokenPasses, so a new render
    // state changes this number, that message and the table together.
    EXPECT_EQ(69u, render - moreRender);
    ASSERT_EQ(10u, pass.m_Transforms.size());
    EXPECT_EQ(static_cast<DWORD>(D3DTS_VIEW), static_cast<DWORD>(pass.m_Transforms[0].type));
    EXPECT_EQ(static_cast<DWORD>(D3DTS_PROJECTION), static_cast<DWORD>(pass.m_Transforms[1].type));
    // Index 9 is the last of the ten transforms, the one written in lower case.
    EXPECT_EQ(static_cast<DWORD>(D3DTS_TEXTURE7), static_cast<DWORD>(pass.m_Transforms[9].type));
}

} // namespace
