// The tables of the effect XML format, as data. Each state row names the
// Direct3D constant and the rule its Value is read by; each value table maps
// the names an effect may write to their Direct3D constants.
#include "Effects/EffectNameTables.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <d3d9.h>

namespace
{

// --- Value names of the states, by rule.

const NamedValue kTextureOps[] = {
    {"DISABLE", D3DTOP_DISABLE},
    {"SELECTARG1", D3DTOP_SELECTARG1},
    {"SELECTARG2", D3DTOP_SELECTARG2},
    {"MODULATE", D3DTOP_MODULATE},
    {"MODULATE2X", D3DTOP_MODULATE2X},
    {"MODULATE4X", D3DTOP_MODULATE4X},
    {"ADD", D3DTOP_ADD},
    {"ADDSIGNED", D3DTOP_ADDSIGNED},
    {"ADDSIGNED2X", D3DTOP_ADDSIGNED2X},
    {"SUBTRACT", D3DTOP_SUBTRACT},
    {"ADDSMOOTH", D3DTOP_ADDSMOOTH},
    {"BLENDDIFFUSEALPHA", D3DTOP_BLENDDIFFUSEALPHA},
    {"BLENDTEXTUREALPHA", D3DTOP_BLENDTEXTUREALPHA},
    {"BLENDFACTORALPHA", D3DTOP_BLENDFACTORALPHA},
    {"BLENDTEXTUREALPHAPM", D3DTOP_BLENDTEXTUREALPHAPM},
    {"BLENDCURRENTALPHA", D3DTOP_BLENDCURRENTALPHA},
    {"PREMODULATE", D3DTOP_PREMODULATE},
    {"MODULATEALPHAADDCOLOR", D3DTOP_MODULATEALPHA_ADDCOLOR},
    {"MODULATECOLORADDALPHA", D3DTOP_MODULATECOLOR_ADDALPHA},
    {"MODULATEINVALPHAADDCOLOR", D3DTOP_MODULATEINVALPHA_ADDCOLOR},
    {"MODULATEINVCOLORADDALPHA", D3DTOP_MODULATEINVCOLOR_ADDALPHA},
    {"BUMPENVMAP", D3DTOP_BUMPENVMAP},
    {"BUMPENVMAPLUMINANCE", D3DTOP_BUMPENVMAPLUMINANCE},
    {"DOTPRODUCT3", D3DTOP_DOTPRODUCT3},
    {"MULTIPLYADD", D3DTOP_MULTIPLYADD},
    {"LERP", D3DTOP_LERP},
};

// No CONSTANT, and the modifier flags cannot be written.
const NamedValue kTextureArgs[] = {
    {"DIFFUSE", D3DTA_DIFFUSE}, {"CURRENT", D3DTA_CURRENT}, {"TEXTURE", D3DTA_TEXTURE},
    {"TFACTOR", D3DTA_TFACTOR}, {"SPECULAR", D3DTA_SPECULAR}, {"TEMP", D3DTA_TEMP},
    {"SELECTMASK", D3DTA_SELECTMASK},
};

// A name cannot be combined with a coordinate index.
const NamedValue kTexCoordGeneration[] = {
    {"CAMERASPACENORMAL", D3DTSS_TCI_CAMERASPACENORMAL},
    {"CAMERASPACEPOSITION", D3DTSS_TCI_CAMERASPACEPOSITION},
    {"CAMERASPACEREFLECTIONVECTOR", D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR},
};

// The four combinations with PROJECTED are written without blanks.
const NamedValue kTextureTransformFlags[] = {
    {"DISABLE", D3DTTFF_DISABLE},
    {"COUNT1", D3DTTFF_COUNT1},
    {"COUNT2", D3DTTFF_COUNT2},
    {"COUNT3", D3DTTFF_COUNT3},
    {"COUNT4", D3DTTFF_COUNT4},
    {"PROJECTED", D3DTTFF_PROJECTED},
    {"COUNT1|PROJECTED", D3DTTFF_COUNT1 | D3DTTFF_PROJECTED},
    {"COUNT2|PROJECTED", D3DTTFF_COUNT2 | D3DTTFF_PROJECTED},
    {"COUNT3|PROJECTED", D3DTTFF_COUNT3 | D3DTTFF_PROJECTED},
    {"COUNT4|PROJECTED", D3DTTFF_COUNT4 | D3DTTFF_PROJECTED},
};

// Read for ADDRESSU, ADDRESSV and ADDRESSW alike. The names in these tables must be upper case,
// because the text is raised to upper case before the lookup: "Wrap" finds WRAP.
const NamedValue kAddressModes[] = {
    {"WRAP", D3DTADDRESS_WRAP}, {"MIRROR", D3DTADDRESS_MIRROR}, {"CLAMP", D3DTADDRESS_CLAMP},
    {"BORDER", D3DTADDRESS_BORDER}, {"MIRRORONCE", D3DTADDRESS_MIRRORONCE},
};

// Shared by the magnification, minification and mipmap filters. NONE is 0, the same number a
// failed lookup returns, so a caller must tell the two apart by the expected-names text.
const NamedValue kFilters[] = {
    {"NONE", D3DTEXF_NONE}, {"POINT", D3DTEXF_POINT}, {"LINEAR", D3DTEXF_LINEAR}, {"ANISOTROPIC", D3DTEXF_ANISOTROPIC},
};

// ZENABLE has its own table instead of the Boolean rule because it takes a third value, USEW.
const NamedValue kZBufferTypes[] = {{"FALSE", D3DZB_FALSE}, {"TRUE", D3DZB_TRUE}, {"USEW", D3DZB_USEW}};

// POINT is also a name in kFilters; the rule of the state picks the table, so the two never meet.
const NamedValue kFillModes[] = {{"POINT", D3DFILL_POINT}, {"WIREFRAME", D3DFILL_WIREFRAME}, {"SOLID", D3DFILL_SOLID}};

const NamedValue kShadeModes[] = {{"FLAT", D3DSHADE_FLAT}, {"GOURAUD", D3DSHADE_GOURAUD}, {"PHONG", D3DSHADE_PHONG}};

// Serves both SRCBLEND and DESTBLEND, so the reader takes the same names for either. The
// blend-factor constants of Direct3D have no name here and are refused.
const NamedValue kBlends[] = {
    {"ZERO", D3DBLEND_ZERO},
    {"ONE", D3DBLEND_ONE},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},
    {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"SRCALPHA", D3DBLEND_SRCALPHA},
    {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"DESTALPHA", D3DBLEND_DESTALPHA},
    {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR},
    {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
    {"SRCALPHASAT", D3DBLEND_SRCALPHASAT},
    {"BOTHSRCALPHA", D3DBLEND_BOTHSRCALPHA},
    {"BOTHINVSRCALPHA", D3DBLEND_BOTHINVSRCALPHA},
};

// CW and CCW give the winding of the faces that are dropped, not of those that are drawn.
const NamedValue kCullModes[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};

// Shared by the depth, alpha and stencil tests.
const NamedValue kCompareFunctions[] = {
    {"NEVER", D3DCMP_NEVER}, {"LESS", D3DCMP_LESS}, {"EQUAL", D3DCMP_EQUAL},
    {"LESSEQUAL", D3DCMP_LESSEQUAL}, {"GREATER", D3DCMP_GREATER}, {"NOTEQUAL", D3DCMP_NOTEQUAL},
    {"GREATEREQUAL", D3DCMP_GREATEREQUAL}, {"ALWAYS", D3DCMP_ALWAYS},
};

// Shared by FOGTABLEMODE and FOGVERTEXMODE; NONE is 0 here too.
const NamedValue kFogModes[] = {{"NONE", D3DFOG_NONE}, {"EXP", D3DFOG_EXP}, {"EXP2", D3DFOG_EXP2}, {"LINEAR", D3DFOG_LINEAR}};

// The SAT forms stop at the limit and the short forms wrap: in an 8-bit stencil buffer INCRSAT
// leaves 255 as it is, while INCR turns it into 0.
const NamedValue kStencilOps[] = {
    {"KEEP", D3DSTENCILOP_KEEP}, {"ZERO", D3DSTENCILOP_ZERO}, {"REPLACE", D3DSTENCILOP_REPLACE},
    {"INCRSAT", D3DSTENCILOP_INCRSAT}, {"DECRSAT", D3DSTENCILOP_DECRSAT}, {"INVERT", D3DSTENCILOP_INVERT},
    {"INCR", D3DSTENCILOP_INCR}, {"DECR", D3DSTENCILOP_DECR},
};

// Shared by the diffuse, specular, ambient and emissive source states.
const NamedValue kMaterialSources[] = {{"MATERIAL", D3DMCS_MATERIAL}, {"COLOR1", D3DMCS_COLOR1}, {"COLOR2", D3DMCS_COLOR2}};

// DISABLE and 0WEIGHTS are different settings: the first is 0 and turns blending off, the second
// is 256 and uses one matrix at full weight. The other counts blend one matrix more than they
// name, so 1WEIGHTS blends two.
const NamedValue kVertexBlendFlags[] = {
    {"DISABLE", D3DVBF_DISABLE}, {"1WEIGHTS", D3DVBF_1WEIGHTS}, {"2WEIGHTS", D3DVBF_2WEIGHTS},
    {"3WEIGHTS", D3DVBF_3WEIGHTS}, {"TWEENING", D3DVBF_TWEENING}, {"0WEIGHTS", D3DVBF_0WEIGHTS},
};

const NamedValue kPatchEdgeStyles[] = {{"DISCRETE", D3DPATCHEDGE_DISCRETE}, {"CONTINUOUS", D3DPATCHEDGE_CONTINUOUS}};

// Direct3D numbers these the other way round from a Boolean, ENABLE as 0 and DISABLE as 1, so
// VR_Boolean could not read this state.
const NamedValue kDebugMonitorTokens[] = {{"ENABLE", D3DDMT_ENABLE}, {"DISABLE", D3DDMT_DISABLE}};

// ADD and SUBTRACT are also texture operations with other numbers: ADD is 1 here and 7 in
// kTextureOps. A row with the wrong rule would therefore read the name without complaint and give
// a wrong value.
const NamedValue kBlendOps[] = {
    {"ADD", D3DBLENDOP_ADD}, {"SUBTRACT", D3DBLENDOP_SUBTRACT}, {"REVSUBTRACT", D3DBLENDOP_REVSUBTRACT},
    {"MIN", D3DBLENDOP_MIN}, {"MAX", D3DBLENDOP_MAX},
};

// --- State names: the Direct3D constant and the rule of its Value.

struct StateRow
{
    // Upper case, to match the raised name LookupState searches for.
    const char* pszName;
    // Has a meaning only together with the kind of table it stands in: D3DTSS_COLOROP and
    // D3DSAMP_ADDRESSU are both 1.
    DWORD dwState;
    // Handed out through StateInfo; ReadStateValue takes it to read the value's text.
    ValueRuleId rule;
};

// D3DTSS_CONSTANT has no name.
const StateRow kTextureStageStates[] = {
    {"COLOROP", D3DTSS_COLOROP, VR_TextureOp},
    {"COLORARG1", D3DTSS_COLORARG1, VR_TextureArg},
    {"COLORARG2", D3DTSS_COLORARG2, VR_TextureArg},
    {"ALPHAOP", D3DTSS_ALPHAOP, VR_TextureOp},
    {"ALPHAARG1", D3DTSS_ALPHAARG1, VR_TextureArg},
    {"ALPHAARG2", D3DTSS_ALPHAARG2, VR_TextureArg},
    {"BUMPENVMAT00", D3DTSS_BUMPENVMAT00, VR_Float},
    {"BUMPENVMAT01", D3DTSS_BUMPENVMAT01, VR_Float},
    {"BUMPENVMAT10", D3DTSS_BUMPENVMAT10, VR_Float},
    {"BUMPENVMAT11", D3DTSS_BUMPENVMAT11, VR_Float},
    {"TEXCOORDINDEX", D3DTSS_TEXCOORDINDEX, VR_TexCoordIndex},
    {"BUMPENVLSCALE", D3DTSS_BUMPENVLSCALE, VR_Float},
    {"BUMPENVLOFFSET", D3DTSS_BUMPENVLOFFSET, VR_Float},
    {"TEXTURETRANSFORMFLAGS", D3DTSS_TEXTURETRANSFORMFLAGS, VR_TextureTransformFlags},
    {"COLORARG0", D3DTSS_COLORARG0, VR_TextureArg},
    {"ALPHAARG0", D3DTSS_ALPHAARG0, VR_TextureArg},
    {"RESULTARG", D3DTSS_RESULTARG, VR_TextureArg},
};

// SRGBTEXTURE, ELEMENTINDEX and DMAPOFFSET have no name.
const StateRow kSamplerStates[] = {
    {"ADDRESSU", D3DSAMP_ADDRESSU, VR_Address},
    {"ADDRESSV", D3DSAMP_ADDRESSV, VR_Address},
    {"ADDRESSW", D3DSAMP_ADDRESSW, VR_Address},
    {"BORDERCOLOR", D3DSAMP_BORDERCOLOR, VR_Integer},
    {"MAGFILTER", D3DSAMP_MAGFILTER, VR_Filter},
    {"MINFILTER", D3DSAMP_MINFILTER, VR_Filter},
    {"MIPFILTER", D3DSAMP_MIPFILTER, VR_Filter},
    {"MIPMAPLODBIAS", D3DSAMP_MIPMAPLODBIAS, VR_Float},
    {"MAXMIPLEVEL", D3DSAMP_MAXMIPLEVEL, VR_Integer},
    {"MAXANISOTROPY", D3DSAMP_MAXANISOTROPY, VR_Integer},
};

// The states after BLENDOP have no name, apart from DEPTHBIAS. Five names
// drop the underscore of the Direct3D name.
const StateRow kRenderStates[] = {
    {"ZENABLE", D3DRS_ZENABLE, VR_ZBuffer},
    {"FILLMODE", D3DRS_FILLMODE, VR_Fill},
    {"SHADEMODE", D3DRS_SHADEMODE, VR_Shade},
    {"ZWRITEENABLE", D3DRS_ZWRITEENABLE, VR_Boolean},
    {"ALPHATESTENABLE", D3DRS_ALPHATESTENABLE, VR_Boolean},
    {"LASTPIXEL", D3DRS_LASTPIXEL, VR_Boolean},
    {"SRCBLEND", D3DRS_SRCBLEND, VR_Blend},
    {"DESTBLEND", D3DRS_DESTBLEND, VR_Blend},
    {"CULLMODE", D3DRS_CULLMODE, VR_Cull},
    {"ZFUNC", D3DRS_ZFUNC, VR_Compare},
    {"ALPHAREF", D3DRS_ALPHAREF, VR_Integer},
    {"ALPHAFUNC", D3DRS_ALPHAFUNC, VR_Compare},
    {"DITHERENABLE", D3DRS_DITHERENABLE, VR_Boolean},
    {"ALPHABLENDENABLE", D3DRS_ALPHABLENDENABLE, VR_Boolean},
    {"FOGENABLE", D3DRS_FOGENABLE, VR_Boolean},
    {"SPECULARENABLE", D3DRS_SPECULARENABLE, VR_Boolean},
    {"FOGCOLOR", D3DRS_FOGCOLOR, VR_Integer},
    {"FOGTABLEMODE", D3DRS_FOGTABLEMODE, VR_Fog},
    {"FOGSTART", D3DRS_FOGSTART, VR_Float},
    {"FOGEND", D3DRS_FOGEND, VR_Float},
    {"FOGDENSITY", D3DRS_FOGDENSITY, VR_Float},
    {"DEPTHBIAS", D3DRS_DEPTHBIAS, VR_Float},
    {"RANGEFOGENABLE", D3DRS_RANGEFOGENABLE, VR_Boolean},
    {"STENCILENABLE", D3DRS_STENCILENABLE, VR_Boolean},
    {"STENCILFAIL", D3DRS_STENCILFAIL, VR_StencilOp},
    {"STENCILZFAIL", D3DRS_STENCILZFAIL, VR_StencilOp},
    {"STENCILPASS", D3DRS_STENCILPASS, VR_StencilOp},
    {"STENCILFUNC", D3DRS_STENCILFUNC, VR_Compare},
    {"STENCILREF", D3DRS_STENCILREF, VR_Integer},
    {"STENCILMASK", D3DRS_STENCILMASK, VR_Integer},
    {"STENCILWRITEMASK", D3DRS_STENCILWRITEMASK, VR_Integer},
    {"TEXTUREFACTOR", D3DRS_TEXTUREFACTOR, VR_Integer},
    {"WRAP0", D3DRS_WRAP0, VR_Integer},
    {"WRAP1", D3DRS_WRAP1, VR_Integer},
    {"WRAP2", D3DRS_WRAP2, VR_Integer},
    {"WRAP3", D3DRS_WRAP3, VR_Integer},
    {"WRAP4", D3DRS_WRAP4, VR_Integer},
    {"WRAP5", D3DRS_WRAP5, VR_Integer},
    {"WRAP6", D3DRS_WRAP6, VR_Integer},
    {"WRAP7", D3DRS_WRAP7, VR_Integer},
    {"CLIPPING", D3DRS_CLIPPING, VR_Boolean},
    {"LIGHTING", D3DRS_LIGHTING, VR_Boolean},
    {"AMBIENT", D3DRS_AMBIENT, VR_Integer},
    {"FOGVERTEXMODE", D3DRS_FOGVERTEXMODE, VR_Fog},
    {"COLORVERTEX", D3DRS_COLORVERTEX, VR_Boolean},
    {"LOCALVIEWER", D3DRS_LOCALVIEWER, VR_Boolean},
    {"NORMALIZENORMALS", D3DRS_NORMALIZENORMALS, VR_Boolean},
    {"DIFFUSEMATERIALSOURCE", D3DRS_DIFFUSEMATERIALSOURCE, VR_MaterialSource},
    {"SPECULARMATERIALSOURCE", D3DRS_SPECULARMATERIALSOURCE, VR_MaterialSource},
    {"AMBIENTMATERIALSOURCE", D3DRS_AMBIENTMATERIALSOURCE, VR_MaterialSource},
    {"EMISSIVEMATERIALSOURCE", D3DRS_EMISSIVEMATERIALSOURCE, VR_MaterialSource},
    {"VERTEXBLEND", D3DRS_VERTEXBLEND, VR_VertexBlend},
    {"CLIPPLANEENABLE", D3DRS_CLIPPLANEENABLE, VR_Integer},
    {"POINTSIZE", D3DRS_POINTSIZE, VR_Float},
    {"POINTSIZEMIN", D3DRS_POINTSIZE_MIN, VR_Float},
    {"POINTSPRITEENABLE", D3DRS_POINTSPRITEENABLE, VR_Boolean},
    {"POINTSCALEENABLE", D3DRS_POINTSCALEENABLE, VR_Boolean},
    {"POINTSCALEA", D3DRS_POINTSCALE_A, VR_Float},
    {"POINTSCALEB", D3DRS_POINTSCALE_B, VR_Float},
    {"POINTSCALEC", D3DRS_POINTSCALE_C, VR_Float},
    {"MULTISAMPLEANTIALIAS", D3DRS_MULTISAMPLEANTIALIAS, VR_Boolean},
    {"MULTISAMPLEMASK", D3DRS_MULTISAMPLEMASK, VR_Integer},
    {"PATCHEDGESTYLE", D3DRS_PATCHEDGESTYLE, VR_PatchEdge},
    {"DEBUGMONITORTOKEN", D3DRS_DEBUGMONITORTOKEN, VR_DebugMonitor},
    {"POINTSIZEMAX", D3DRS_POINTSIZE_MAX, VR_Float},
    {"INDEXEDVERTEXBLENDENABLE", D3DRS_INDEXEDVERTEXBLENDENABLE, VR_Boolean},
    {"COLORWRITEENABLE", D3DRS_COLORWRITEENABLE, VR_Integer},
    {"TWEENFACTOR", D3DRS_TWEENFACTOR, VR_Float},
    {"BLENDOP", D3DRS_BLENDOP, VR_BlendOp},
};

// The world transform has no name.
const NamedValue kTransforms[] = {
    {"VIEW", D3DTS_VIEW},         {"PROJECTION", D3DTS_PROJECTION}, {"TEXTURE0", D3DTS_TEXTURE0},
    {"TEXTURE1", D3DTS_TEXTURE1}, {"TEXTURE2", D3DTS_TEXTURE2},     {"TEXTURE3", D3DTS_TEXTURE3},
    {"TEXTURE4", D3DTS_TEXTURE4}, {"TEXTURE5", D3DTS_TEXTURE5},     {"TEXTURE6", D3DTS_TEXTURE6},
    {"TEXTURE7", D3DTS_TEXTURE7},
};

// --- Vertex declarations.

struct DeclTypeRow
{
    const char* pszName;
    // The D3DDECLTYPE constant, which DeclTypeSize searches by.
    DWORD dwType;
    // Size of one vertex element of this type in bytes, such as 3 * 4 = 12 for FLOAT3.
    WORD nBytes;
};

// COLOR is one packed 32-bit colour, hence 4 bytes and not four floats. The sizes must agree with
// the Direct3D types, as nothing here derives one from the other.
const DeclTypeRow kDeclTypes[] = {
    {"FLOAT1", D3DDECLTYPE_FLOAT1, 4}, {"FLOAT2", D3DDECLTYPE_FLOAT2, 8}, {"FLOAT3", D3DDECLTYPE_FLOAT3, 12},
    {"FLOAT4", D3DDECLTYPE_FLOAT4, 16}, {"COLOR", D3DDECLTYPE_D3DCOLOR, 4}, {"UBYTE4", D3DDECLTYPE_UBYTE4, 4},
    {"SHORT2", D3DDECLTYPE_SHORT2, 4}, {"SHORT4", D3DDECLTYPE_SHORT4, 8},
};

// COLOR stands here as a usage and in kDeclTypes as a type; the two are looked up by separate
// functions.
const NamedValue kDeclUsages[] = {
    {"POSITION", D3DDECLUSAGE_POSITION}, {"BLENDWEIGHT", D3DDECLUSAGE_BLENDWEIGHT},
    {"BLENDINDICES", D3DDECLUSAGE_BLENDINDICES}, {"NORMAL", D3DDECLUSAGE_NORMAL},
    {"TEXCOORD", D3DDECLUSAGE_TEXCOORD}, {"TANGENT", D3DDECLUSAGE_TANGENT},
    {"BINORMAL", D3DDECLUSAGE_BINORMAL}, {"COLOR", D3DDECLUSAGE_COLOR},
};

// A state table maps each name to its row's index.
template <size_t N>
NameTable MakeRowIndex(const StateRow (&rows)[N])
{
    // The value stored is the row's position and not its Direct3D constant, so one lookup reaches
    // both the constant and the rule. In kSamplerStates BORDERCOLOR maps to 3, its row, although
    // its constant is 4.
    NamedValue index[N];
    for (size_t i = 0; i < N; ++i)
        index[i] = NamedValue{rows[i].pszName, static_cast<DWORD>(i)};
    return NameTable(index);
}

template <size_t N>
NameTable MakeDeclTypeIndex(const DeclTypeRow (&rows)[N])
{
    // Here the type constant itself is stored, unlike in MakeRowIndex, since callers want just
    // that number; the size is fetched later through DeclTypeSize.
    NamedValue index[N];
    for (size_t i = 0; i < N; ++i)
        index[i] = NamedValue{rows[i].pszName, rows[i].dwType};
    return NameTable(index);
}

// Returns null for the float, integer and Boolean rules, which have no names. ReadStateValue uses
// the result without a test, so a new rule that is read by name needs its case here.
const NameTable* ValueNames(ValueRuleId rule)
{
    // Built on the first call and kept until the process ends, so the returned pointers stay valid
    // between calls.
    static const NameTable textureOps(kTextureOps), textureArgs(kTextureArgs),
        texCoordGeneration(kTexCoordGeneration), textureTransformFlags(kTextureTransformFlags),
        addressModes(kAddressModes), filters(kFilters), zBufferTypes(kZBufferTypes), fillModes(kFillModes),
        shadeModes(kShadeModes), blends(kBlends), cullModes(kCullModes), compareFunctions(kCompareFunctions),
        fogModes(kFogModes), stencilOps(kStencilOps), materialSources(kMaterialSources),
        vertexBlendFlags(kVertexBlendFlags), patchEdgeStyles(kPatchEdgeStyles),
        debugMonitorTokens(kDebugMonitorTokens), blendOps(kBlendOps);
    switch (rule)
    {
    case VR_TexCoordIndex: return &texCoordGeneration;
    case VR_TextureOp: return &textureOps;
    case VR_TextureArg: return &textureArgs;
    case VR_TextureTransformFlags: return &textureTransformFlags;
    case VR_Address: return &addressModes;
    case VR_Filter: return &filters;
    case VR_ZBuffer: return &zBufferTypes;
    case VR_Fill: return &fillModes;
    case VR_Shade: return &shadeModes;
    case VR_Blend: return &blends;
    case VR_Cull: return &cullModes;
    case VR_Compare: return &compareFunctions;
    case VR_Fog: return &fogModes;
    case VR_StencilOp: return &stencilOps;
    case VR_MaterialSource: return &materialSources;
    case VR_VertexBlend: return &vertexBlendFlags;
    case VR_PatchEdge: return &patchEdgeStyles;
    case VR_DebugMonitor: return &debugMonitorTokens;
    case VR_BlendOp: return &blendOps;
    default: return nullptr;
    }
}

// Keeps the low 32 bits of the 64-bit result. The detour lets colours with a high top byte
// through: 0xFF00FF00 is too large for a signed 32-bit number but fits here, and -1 becomes
// 0xFFFFFFFF. On failure dwValue is left alone.
bool ParseInteger32(const std::string& strText, DWORD& dwValue)
{
    long long nValue = 0;
    if (!ParseInteger(strText, nValue))
        return false;
    dwValue = static_cast<DWORD>(nValue);
    return true;
}

} // namespace

// The search is case-sensitive, so callers raise the key first. A miss leaves dwValue as it was.
bool NameTable::Find(const std::string& strKey, DWORD& dwValue) const
{
    auto it = m_Values.find(strKey);
    if (it == m_Values.end())
        return false;
    dwValue = it->second;
    return true;
}

std::string NameTable::JoinNames() const
{
    std::string strNames;
    for (const auto& item : m_Values)
    {
        // The separator goes before every name but the first, so none trails at the end.
        if (!strNames.empty())
            strNames += ", ";
        strNames += item.first;
    }
    return strNames;
}

// A miss is told by the names added to strExpected, not by the returned 0, which is also a real
// value such as D3DTEXF_NONE. A caller that tests for a miss must pass in an empty string. The
// test also needs a table with at least one name, as an empty one would add no text.
DWORD LookupNamedValue(const NameTable& table, const std::string& strKey, std::string& strExpected)
{
    DWORD dwValue = 0;
    if (table.Find(strKey, dwValue))
        return dwValue;
    // Appends and does not overwrite, so text the caller has already put there stays in front.
    strExpected += table.JoinNames();
    return 0;
}

// Changes a to z alone and asks no locale, so the result is the same on every system and bytes
// outside ASCII pass through. For 'c' the sum is 99 - 97 + 65 = 67, which is 'C'.
std::string ToUpperAscii(const std::string& strText)
{
    std::string strUpper = strText;
    for (char& c : strUpper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return strUpper;
}

bool StringEqualNoCase(const std::string& a, const std::string& b)
{
    // Raising the case never changes the length, so unequal sizes settle the answer before any
    // copy is made.
    return a.size() == b.size() && ToUpperAscii(a) == ToUpperAscii(b);
}

// Finds a state by name, in any case, within the table of its kind. On a miss info is untouched
// and strExpected is replaced by the names that kind accepts.
bool LookupState(StateKind kind, const std::string& strName, StateInfo& info, std::string& strExpected)
{
    // The three indexes are built once, on the first call, whichever kind it asks for.
    static const NameTable textureStageIndex = MakeRowIndex(kTextureStageStates);
    static const NameTable samplerIndex = MakeRowIndex(kSamplerStates);
    static const NameTable renderIndex = MakeRowIndex(kRenderStates);
    const NameTable& index = kind == SK_TextureStage ? textureStageIndex : kind == SK_Sampler ? samplerIndex : renderIndex;
    // Must choose by the same tests as the line above: a row number is valid only in the table its
    // index was made from. Any kind other than texture stage and sampler is taken as a render
    // state.
    const StateRow* rows = kind == SK_TextureStage ? kTextureStageStates : kind == SK_Sampler ? kSamplerStates : kRenderStates;

    // A fresh string, because leftover text in strExpected would look like a miss.
    std::string strMissing;
    const DWORD row = LookupNamedValue(index, ToUpperAscii(strName), strMissing);
    // Tested before the row is used, since a miss returns 0 and that is also the number of the
    // first row.
    if (!strMissing.empty())
    {
        strExpected = strMissing;
        return false;
    }
    info.dwState = rows[row].dwState;
    info.rule = rows[row].rule;
    return true;
}

// Turns the written value into the DWORD form of a Direct3D state, by the rule LookupState gave.
// Numbers are not checked against the range a state allows. On failure strExpected says what would
// have been accepted; dwValue is then 0 under the rules that look up names and unchanged under the
// others.
bool ReadStateValue(ValueRuleId rule, const std::string& strText, DWORD& dwValue, std::string& strExpected)
{
    switch (rule)
    {
    case VR_Float:
    {
        float fValue = 0.0f;
        if (!ParseFloat(strText, fValue))
        {
            strExpected = "float number";
            return false;
        }
        // Direct3D takes float states as the bits of the float inside a DWORD, so the bytes are
        // copied: 1.0 becomes 0x3F800000, where a cast would give 1.
        std::memcpy(&dwValue, &fValue, sizeof(dwValue));
        return true;
    }
    case VR_Integer:
        if (ParseInteger32(strText, dwValue))
            return true;
        strExpected = "dec or hex number";
        return false;
    case VR_Boolean:
        // Takes the two words in any case and nothing else; "1" and "0" are refused.
        if (StringEqualNoCase(strText, "TRUE") || StringEqualNoCase(strText, "FALSE"))
        {
            dwValue = StringEqualNoCase(strText, "TRUE") ? 1 : 0;
            return true;
        }
        strExpected = "TRUE or FALSE";
        return false;
    case VR_TexCoordIndex:
    {
        // The number is tried first, which cannot swallow a name because no generation name starts
        // with a digit. "2" gives coordinate set 2, while "CameraSpaceNormal" fails here and is
        // found in the table.
        if (ParseInteger32(strText, dwValue))
            return true;
        std::string strNames;
        dwValue = LookupNamedValue(*ValueNames(rule), ToUpperAscii(strText), strNames);
        // No text added means the name was found; the value alone could not tell.
        if (strNames.empty())
            return true;
        strExpected = "Dec or Hex number or " + strNames;
        return false;
    }
    default:
    {
        std::string strNames;
        // The remaining rules are read purely by name. Under VR_Filter "linear" is raised to
        // LINEAR and gives 2; under VR_TextureTransformFlags "count2|projected" gives 2 | 256 =
        // 258. A blank around the bar makes it a miss.
        dwValue = LookupNamedValue(*ValueNames(rule), ToUpperAscii(strText), strNames);
        if (strNames.empty())
            return true;
        strExpected = strNames;
        return false;
    }
    }
}

// Finds a transform by name in any case. On a miss, such as WORLD, it returns false with
// dwTransform set to 0 and the accepted names in strExpected.
bool LookupTransform(const std::string& strName, DWORD& dwTransform, std::string& strExpected)
{
    static const NameTable transforms(kTransforms);
    // Kept apart from strExpected, so text already in there is not taken for a miss.
    std::string strMissing;
    dwTransform = LookupNamedValue(transforms, ToUpperAscii(strName), strMissing);
    if (strMissing.empty())
        return true;
    strExpected = strMissing;
    return false;
}

// FLOAT1 is 0, the same as the result of a miss, so the caller has to look at strExpected to know
// whether the type was found. The names are appended to what it holds.
DWORD LookupDeclType(const std::string& strText, std::string& strExpected)
{
    static const NameTable types = MakeDeclTypeIndex(kDeclTypes);
    return LookupNamedValue(types, ToUpperAscii(strText), strExpected);
}

// The same contract as LookupDeclType: POSITION is 0 too, so only added text in strExpected marks
// a miss.
DWORD LookupDeclUsage(const std::string& strText, std::string& strExpected)
{
    static const NameTable usages(kDeclUsages);
    return LookupNamedValue(usages, ToUpperAscii(strText), strExpected);
}

// Returns 0 for a type outside the table. A failed LookupDeclType must be caught before this call,
// because its 0 would be taken for FLOAT1 and give 4 bytes.
WORD DeclTypeSize(DWORD dwType)
{
    for (const DeclTypeRow& row : kDeclTypes)
        if (row.dwType == dwType)
            return row.nBytes;
    return 0;
}

// Succeeds when the text starts with a number, after optional blanks; what follows is ignored, so
// "12abc" gives 12. A leading zero means octal, so "010" gives 8. On failure nValue is left alone.
bool ParseInteger(const std::string& strText, long long& nValue)
{
    // strtoll with base 0 reads what "%i" reads: decimal, "0x" hex, "0" octal.
    const char* pszStart = strText.c_str();
    char* pszEnd = nullptr;
    errno = 0;
    // A number too large for 64 bits comes back as the nearest limit and still counts as read.
    const long long n = std::strtoll(pszStart, &pszEnd, 0);
    // strtoll leaves the end pointer at the start when it finds no digits, which also covers empty
    // text.
    if (pszEnd == pszStart)
        return false;
    nValue = n;
    return true;
}

// Works like ParseInteger: "0.5f" gives 0.5 because the rest is ignored, and fValue is unchanged
// when no number is found. strtof takes its decimal point from the C locale, so under a locale
// with a decimal comma "0.5" would stop at the point and give 0.
bool ParseFloat(const std::string& strText, float& fValue)
{
    const char* pszStart = strText.c_str();
    char* pszEnd = nullptr;
    const float f = std::strtof(pszStart, &pszEnd);
    if (pszEnd == pszStart)
        return false;
    fValue = f;
    return true;
}
