// The device-state dump. The state names and value names are tables; the
// order of the rows is the order of the lines in the files (DepthBias is
// written between FogDensity and RangeFogEnable on purpose, and states from
// 172 on are left out). Text files are opened in text mode, so every line
// ends in CR LF on disk.
#include "Graphics/DeviceStateDump.h"

#include <cstdio>
#include <cstring>

#include <d3d9.h>
#include <d3dx9tex.h>

#include "Graphics/DeviceStateCache.h"

namespace
{

// One named value of a state; lists end with a null name.
struct ValueName
{
    // Compared with the full 32-bit state value, so a list may have gaps and need not be sorted.
    DWORD value;
    // Null marks the end of a list. The value cannot do that job, because 0 is a real entry in
    // several lists, such as "None" for fog.
    const char* name;
};

enum ValueKind
{
    kBoolValue,  // "True" when not 0, else "False"
    kHexValue,   // "0x%08x"
    kFloatValue, // "%f" of the bits read as a float
    kNamedValue, // looked up whole in a name list
};

// One line of a dump file. The same rows drive the writers below, which read each state from the
// device, and the two public lookups, which are handed a value.
struct StateRow
{
    const char* name;
    // A plain DWORD so that one row type serves both render states and texture-stage states; the
    // writers cast it back to the Direct3D enum.
    DWORD state;
    ValueKind kind;
    // Must not be null for a kNamedValue row, because ValueText walks the list without checking
    // the pointer.
    const ValueName* names; // kNamedValue only
};

const ValueName kFillModes[] = {{1, "Point"}, {2, "WireFrame"}, {3, "Solid"}, {0, nullptr}};
const ValueName kShadeModes[] = {{1, "Flat"}, {2, "Gouraud"}, {3, "Phong"}, {0, nullptr}};
// Shared by the source and destination blend rows.
const ValueName kBlends[] = {
    {1, "Zero"},         {2, "One"},         {3, "SrcColor"},     {4, "InvSrcColor"},     {5, "SrcAlpha"},
    {6, "InvSrcAlpha"},  {7, "DestAlpha"},   {8, "InvDestAlpha"}, {9, "DestColor"},       {10, "InvDestColor"},
    {11, "SrcAlphaSat"}, {12, "BothSrcAlpha"}, {13, "BothInvSrcAlpha"}, {0, nullptr}};
// D3DCULL_CW culls clockwise (front-facing in our winding) triangles.
const ValueName kCullModes[] = {{1, "None"}, {2, "Front"}, {3, "Back"}, {0, nullptr}};
// Shared by the depth, alpha and stencil tests, which all take the same D3DCMPFUNC numbers.
const ValueName kCompareFuncs[] = {{1, "Never"},   {2, "Less"},     {3, "Equal"},        {4, "LessEqual"},
                                   {5, "Greater"}, {6, "NotEqual"}, {7, "GreaterEqual"}, {8, "Always"},
                                   {0, nullptr}};
// Used for both table and vertex fog. The first and last entries both hold 0, and only the null
// name tells the end from "None".
const ValueName kFogModes[] = {{0, "None"}, {1, "Exp"}, {2, "Exp2"}, {3, "Linear"}, {0, nullptr}};
// The "Sat" forms clamp at the ends of the stencil range, while plain Incr and Decr wrap around.
const ValueName kStencilOps[] = {{1, "Keep"},    {2, "Zero"},   {3, "Replace"}, {4, "IncrSat"}, {5, "DecrSat"},
                                 {6, "Invert"}, {7, "Incr"},   {8, "Decr"},    {0, nullptr}};
const ValueName kMaterialSources[] = {{0, "Material"}, {1, "Diffuse"}, {2, "Specular"}, {0, nullptr}};
// The numbers jump from 3 to 255, which is one reason why the lists are searched and not indexed
// by value.
const ValueName kVertexBlends[] = {{0, "Disable"},    {1, "1Weights"},  {2, "2Weights"}, {3, "3Weights"},
                                   {255, "Tweening"}, {256, "0Weights"}, {0, nullptr}};
const ValueName kPatchEdgeStyles[] = {{0, "Discrete"}, {1, "Continuous"}, {0, nullptr}};
const ValueName kBlendOps[] = {{1, "Add"}, {2, "Subtract"}, {3, "RevSubtract"}, {4, "Min"}, {5, "Max"}, {0, nullptr}};

// Shared by the colour and alpha operation rows.
const ValueName kTextureOps[] = {{1, "Disable"},
                                 {2, "SelectArg1"},
                                 {3, "SelectArg2"},
                                 {4, "Modulate"},
                                 {5, "Modulate2x"},
                                 {6, "Modulate4x"},
                                 {7, "Add"},
                                 {8, "AddSigned"},
                                 {9, "AddSigned2x"},
                                 {10, "Subtract"},
                                 {11, "AddSmooth"},
                                 {12, "BlendDiffuseAlpha"},
                                 {13, "BlendTextureAlpha"},
                                 {14, "BlendFactorAlpha"},
                                 {15, "BlendTextureAlphaPM"},
                                 {16, "BlendCurrentAlpha"},
                                 {17, "Premodulate"},
                                 {18, "ModulateAlpha_AddColor"},
                                 {19, "ModulateAlpha_AddAlpha"},
                                 {20, "ModulateInvAlpha_AddColor"},
                                 {21, "ModulateInvColor_AddAlpha"},
                                 {22, "BumpenvMap"},
                                 {23, "BumpenvMapLuminance"},
                                 {24, "DotProduct3"},
                                 {25, "MultiplyAdd"},
                                 {26, "Lerp"},
                                 {0, nullptr}};
// The whole value is looked up: an argument with modifier bits has no name.
const ValueName kTextureArgs[] = {{0, "Diffuse"},     {1, "Current"},     {2, "Texture"},
                                  {3, "TFactor"},     {4, "Specular"},    {5, "Temp"},
                                  {15, "SelectMask"}, {16, "Complement"}, {32, "AlphaReplicate"},
                                  {0, nullptr}};
// Projected is a flag that can be combined with a count, and the whole value is compared here too.
// Projected with three coordinates is 256 + 3 = 259, which matches no entry and gives an empty
// text.
const ValueName kTextureTransformFlags[] = {{0, "Disable"}, {1, "Count1"}, {2, "Count2"},    {3, "Count3"},
                                            {4, "Count4"},  {256, "Projected"}, {0, nullptr}};

// Adding, removing or moving a row changes RenderStates.txt line for line, and also which states
// RenderStateValueText can answer for. Bit masks listed as kBoolValue show only whether a bit is
// set: a colour write mask of 7 and one of 15 both read "True". DepthBias holds float bits but is
// written as hex, so a bias of 1.0 would appear as 0x3f800000.
const StateRow kRenderStates[] = {
    {"ZEnable", D3DRS_ZENABLE, kBoolValue, nullptr},
    {"FillMode", D3DRS_FILLMODE, kNamedValue, kFillModes},
    {"ShadeMode", D3DRS_SHADEMODE, kNamedValue, kShadeModes},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, kBoolValue, nullptr},
    {"AlphaTestEnable", D3DRS_ALPHATESTENABLE, kBoolValue, nullptr},
    {"LastPixel", D3DRS_LASTPIXEL, kBoolValue, nullptr},
    {"SrcBlend", D3DRS_SRCBLEND, kNamedValue, kBlends},
    {"DestBlend", D3DRS_DESTBLEND, kNamedValue, kBlends},
    {"CullMode", D3DRS_CULLMODE, kNamedValue, kCullModes},
    {"ZFunc", D3DRS_ZFUNC, kNamedValue, kCompareFuncs},
    {"AlphaRef", D3DRS_ALPHAREF, kHexValue, nullptr},
    {"AlphaFunc", D3DRS_ALPHAFUNC, kNamedValue, kCompareFuncs},
    {"DitherEnable", D3DRS_DITHERENABLE, kBoolValue, nullptr},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, kBoolValue, nullptr},
    {"FogEnable", D3DRS_FOGENABLE, kBoolValue, nullptr},
    {"SpecularEnable", D3DRS_SPECULARENABLE, kBoolValue, nullptr},
    {"FogColor", D3DRS_FOGCOLOR, kHexValue, nullptr},
    {"FogTableMode", D3DRS_FOGTABLEMODE, kNamedValue, kFogModes},
    {"FogStart", D3DRS_FOGSTART, kFloatValue, nullptr},
    {"FogEnd", D3DRS_FOGEND, kFloatValue, nullptr},
    {"FogDensity", D3DRS_FOGDENSITY, kFloatValue, nullptr},
    {"DepthBias", D3DRS_DEPTHBIAS, kHexValue, nullptr},
    {"RangeFogEnable", D3DRS_RANGEFOGENABLE, kBoolValue, nullptr},
    {"StencilEnable", D3DRS_STENCILENABLE, kBoolValue, nullptr},
    {"StencilFail", D3DRS_STENCILFAIL, kNamedValue, kStencilOps},
    {"StencilZFail", D3DRS_STENCILZFAIL, kNamedValue, kStencilOps},
    {"StencilPass", D3DRS_STENCILPASS, kNamedValue, kStencilOps},
    {"StencilFunc", D3DRS_STENCILFUNC, kNamedValue, kCompareFuncs},
    {"StencilRef", D3DRS_STENCILREF, kHexValue, nullptr},
    {"StencilMask", D3DRS_STENCILMASK, kHexValue, nullptr},
    {"StencilWriteMask", D3DRS_STENCILWRITEMASK, kHexValue, nullptr},
    {"TextureFactor", D3DRS_TEXTUREFACTOR, kHexValue, nullptr},
    {"Wrap0", D3DRS_WRAP0, kHexValue, nullptr},
    {"Wrap1", D3DRS_WRAP1, kHexValue, nullptr},
    {"Wrap2", D3DRS_WRAP2, kHexValue, nullptr},
    {"Wrap3", D3DRS_WRAP3, kHexValue, nullptr},
    {"Wrap4", D3DRS_WRAP4, kHexValue, nullptr},
    {"Wrap5", D3DRS_WRAP5, kHexValue, nullptr},
    {"Wrap6", D3DRS_WRAP6, kHexValue, nullptr},
    {"Wrap7", D3DRS_WRAP7, kHexValue, nullptr},
    {"Clipping", D3DRS_CLIPPING, kBoolValue, nullptr},
    {"Lighting", D3DRS_LIGHTING, kBoolValue, nullptr},
    {"Ambient", D3DRS_AMBIENT, kHexValue, nullptr},
    {"FogVertexMode", D3DRS_FOGVERTEXMODE, kNamedValue, kFogModes},
    {"ColorVertex", D3DRS_COLORVERTEX, kBoolValue, nullptr},
    {"LocalViewer", D3DRS_LOCALVIEWER, kBoolValue, nullptr},
    {"NormalizeNormals", D3DRS_NORMALIZENORMALS, kBoolValue, nullptr},
    {"DiffuseMaterialSource", D3DRS_DIFFUSEMATERIALSOURCE, kNamedValue, kMaterialSources},
    {"SpecularMaterialSource", D3DRS_SPECULARMATERIALSOURCE, kNamedValue, kMaterialSources},
    {"AmbientMaterialSource", D3DRS_AMBIENTMATERIALSOURCE, kNamedValue, kMaterialSources},
    {"EmissiveMaterialSource", D3DRS_EMISSIVEMATERIALSOURCE, kNamedValue, kMaterialSources},
    {"VertexBlend", D3DRS_VERTEXBLEND, kNamedValue, kVertexBlends},
    {"ClipPlaneEnable", D3DRS_CLIPPLANEENABLE, kBoolValue, nullptr},
    {"PointSize", D3DRS_POINTSIZE, kFloatValue, nullptr},
    {"PointSizeMin", D3DRS_POINTSIZE_MIN, kFloatValue, nullptr},
    {"PointSpriteEnable", D3DRS_POINTSPRITEENABLE, kBoolValue, nullptr},
    {"PointScaleEnable", D3DRS_POINTSCALEENABLE, kBoolValue, nullptr},
    {"PointScaleA", D3DRS_POINTSCALE_A, kFloatValue, nullptr},
    {"PointScaleB", D3DRS_POINTSCALE_B, kFloatValue, nullptr},
    {"PointScaleC", D3DRS_POINTSCALE_C, kFloatValue, nullptr},
    {"MultisampleAntialias", D3DRS_MULTISAMPLEANTIALIAS, kBoolValue, nullptr},
    // The name as the inspection tools have always read it.
    {"MustisampleMask", D3DRS_MULTISAMPLEMASK, kHexValue, nullptr},
    {"PatchEdgeStyle", D3DRS_PATCHEDGESTYLE, kNamedValue, kPatchEdgeStyles},
    {"DebugMonitorToken", D3DRS_DEBUGMONITORTOKEN, kBoolValue, nullptr},
    {"PointSizeMax", D3DRS_POINTSIZE_MAX, kFloatValue, nullptr},
    {"IndexedVertexBlendEnable", D3DRS_INDEXEDVERTEXBLENDENABLE, kBoolValue, nullptr},
    {"ColorWriteEnable", D3DRS_COLORWRITEENABLE, kBoolValue, nullptr},
    {"TweenFactor", D3DRS_TWEENFACTOR, kFloatValue, nullptr},
    {"BlendOp", D3DRS_BLENDOP, kNamedValue, kBlendOps},
};

// Written once per stage, in this order. TexcoordIndex is hex because its high word carries the
// coordinate generation mode and its low word the index: 0x00010002 is camera-space normals with
// index 2.
const StateRow kTextureStageStates[] = {
    {"ColorOp", D3DTSS_COLOROP, kNamedValue, kTextureOps},
    {"ColorArg1", D3DTSS_COLORARG1, kNamedValue, kTextureArgs},
    {"ColorArg2", D3DTSS_COLORARG2, kNamedValue, kTextureArgs},
    {"AlphaOp", D3DTSS_ALPHAOP, kNamedValue, kTextureOps},
    {"AlphaArg1", D3DTSS_ALPHAARG1, kNamedValue, kTextureArgs},
    {"AlphaArg2", D3DTSS_ALPHAARG2, kNamedValue, kTextureArgs},
    {"BumpenvMat00", D3DTSS_BUMPENVMAT00, kFloatValue, nullptr},
    {"BumpenvMat01", D3DTSS_BUMPENVMAT01, kFloatValue, nullptr},
    {"BumpenvMat10", D3DTSS_BUMPENVMAT10, kFloatValue, nullptr},
    {"BumpenvMat11", D3DTSS_BUMPENVMAT11, kFloatValue, nullptr},
    {"TexcoordIndex", D3DTSS_TEXCOORDINDEX, kHexValue, nullptr},
    {"BumpenvScale", D3DTSS_BUMPENVLSCALE, kFloatValue, nullptr},
    {"BumpenvLoffSet", D3DTSS_BUMPENVLOFFSET, kFloatValue, nullptr},
    {"TextureTransformFlags", D3DTSS_TEXTURETRANSFORMFLAGS, kNamedValue, kTextureTransformFlags},
    {"ColorArg0", D3DTSS_COLORARG0, kNamedValue, kTextureArgs},
    {"AlphaArg0", D3DTSS_ALPHAARG0, kNamedValue, kTextureArgs},
    {"ResultArg", D3DTSS_RESULTARG, kNamedValue, kTextureArgs},
};

// In the order of D3DCUBEMAP_FACES, since WriteTextureBitmaps uses one number both as the face and
// as the index into this array.
const char* const kCubeFaceNames[6] = {"PosX", "NegX", "PosY", "NegY", "PosZ", "NegZ"};

// Bounds the stage states, the texture matrices and the bitmaps alike. The cache keeps matrices
// for TEXTURE0-7 only, so with a larger count WriteMatrices would print the shared scratch matrix
// for the extra stages.
const DWORD kDumpedTextureStages = 8;

// Turns a raw state value into its dump text according to the row's kind. An empty result means
// that the value has no name in the row's list; the writers then print nothing after the equals
// sign.
std::string ValueText(const StateRow& row, DWORD value)
{
    // Room for the longest float: the largest one has 39 digits before the point, so with sign,
    // point, six decimals and terminator it takes 48 characters.
    char szText[64] = {};
    switch (row.kind)
    {
    case kBoolValue:
        return value ? "True" : "False";
    case kHexValue:
        // The cast matches %x, which expects an unsigned int, while DWORD is an unsigned long.
        std::snprintf(szText, sizeof(szText), "0x%08x", static_cast<unsigned>(value));
        return szText;
    case kFloatValue:
    {
        float number;
        // Copying the bytes reads the bits as a float without converting the number: 0x3F800000
        // becomes 1.000000, where a cast would give 1065353216.
        std::memcpy(&number, &value, sizeof(number));
        std::snprintf(szText, sizeof(szText), "%f", static_cast<double>(number));
        return szText;
    }
    case kNamedValue:
        for (const ValueName* pName = row.names; pName->name; ++pName)
            if (pName->value == value)
                return pName->name;
        // Empty rather than a number, so a caller that wants to show an unnamed value has to print
        // the raw value itself.
        return std::string();
    }
    // Reached only if a row holds a kind outside the enum.
    return std::string();
}

// Finds the row by state number with a linear search and formats the value through it. The array
// is taken by reference so that its length comes from the table and follows any added row. A state
// without a row gives the same empty text as a value without a name, so callers cannot tell the
// two apart.
template <size_t N>
std::string LookUpValueText(const StateRow (&rows)[N], DWORD state, DWORD value)
{
    for (const StateRow& row : rows)
        if (row.state == state)
            return ValueText(row, value);
    return std::string();
}

// Closes the file however the writer ends.
struct DumpFile
{
    // Opening for writing empties an existing file, so a second dump into the same folder replaces
    // the text files of the first.
    explicit DumpFile(const std::string& path) : pFile(std::fopen(path.c_str(), "wt")) {}
    ~DumpFile()
    {
        // The open may have failed, and fclose must not be given a null pointer.
        if (pFile)
            std::fclose(pFile);
    }
    // A copy would hold the same FILE and close it a second time.
    DumpFile(const DumpFile&) = delete;
    DumpFile& operator=(const DumpFile&) = delete;
    FILE* pFile;
};

// Asks the device itself and not the cache's shadow. The two can differ while restores are
// deferred, and the file then shows what a draw at this moment would really use.
void WriteRenderStates(IDirect3DDevice9* pDevice, const std::string& folder)
{
    DumpFile file(folder + "\\RenderStates.txt");
    // Only this file is skipped; the other writers open their own and still run.
    if (!file.pFile)
        return;
    for (const StateRow& row : kRenderStates)
    {
        // The result of the call is not checked, so starting at 0 keeps the printed value defined
        // if the call leaves it untouched.
        DWORD value = 0;
        pDevice->GetRenderState(static_cast<D3DRENDERSTATETYPE>(row.state), &value);
        std::fprintf(file.pFile, "%s = %s\n", row.name, ValueText(row, value).c_str());
    }
}

// Writes every stage in full under its own heading, including stages after the first disabled one.
// Like the render states, the values come from the device and not from the shadow.
void WriteTextureStageStates(IDirect3DDevice9* pDevice, const std::string& folder)
{
    DumpFile file(folder + "\\TextureStageStates.txt");
    if (!file.pFile)
        return;
    for (DWORD stage = 0; stage < kDumpedTextureStages; ++stage)
    {
        std::fprintf(file.pFile, "Stage: %u\n", static_cast<unsigned>(stage));
        for (const StateRow& row : kTextureStageStates)
        {
            // Declared inside the loop so that a failed read cannot repeat the value of the row
            // before.
            DWORD value = 0;
            pDevice->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(row.state), &value);
            std::fprintf(file.pFile, "\t%s = %s\n", row.name, ValueText(row, value).c_str());
        }
    }
}

// Writes one line per matrix row, each number followed by a space, also the last. With Direct3D's
// row vectors the translation of a world or view matrix stands in the fourth line.
void WriteMatrix(FILE* pFile, const D3DMATRIX& matrix)
{
    for (int row = 0; row < 4; ++row)
    {
        for (int column = 0; column < 4; ++column)
            std::fprintf(pFile, "%f ", static_cast<double>(matrix.m[row][column]));
        std::fprintf(pFile, "\n");
    }
}

// Unlike the state files, this one shows the cache's copies. GetTransform hands out matrices that
// callers may write in place, so a change made that way appears here even if SetTransform never
// passed it to the device.
void WriteMatrices(CDeviceStateCache* pCache, const std::string& folder)
{
    DumpFile file(folder + "\\Matrices.txt");
    if (!file.pFile)
        return;
    std::fprintf(file.pFile, "World:\n");
    WriteMatrix(file.pFile, pCache->GetTransform(D3DTS_WORLD));
    std::fprintf(file.pFile, "View:\n");
    WriteMatrix(file.pFile, pCache->GetTransform(D3DTS_VIEW));
    std::fprintf(file.pFile, "Projections:\n");
    WriteMatrix(file.pFile, pCache->GetTransform(D3DTS_PROJECTION));
    for (int stage = 0; stage < static_cast<int>(kDumpedTextureStages); ++stage)
    {
        std::fprintf(file.pFile, "Texture%02i:\n", stage);
        // The texture transform types are consecutive numbers, so adding the stage to
        // D3DTS_TEXTURE0 reaches each of them.
        WriteMatrix(file.pFile, pCache->GetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + stage)));
    }
}

// Takes over the caller's reference to the surface: it is released here whether or not the save
// worked, so the caller must not use or release the pointer afterwards.
void SaveSurface(IDirect3DSurface9* pSurface, const std::string& path)
{
    // A surface that cannot be saved is simply missing from the dump.
    D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, pSurface, nullptr, nullptr);
    // GetSurfaceLevel and GetCubeMapSurface each add a reference. Keeping it would hold the
    // texture alive, and for one in the default pool that makes a later device reset fail.
    pSurface->Release();
}

// Saves every mip level of each bound 2D texture, and every face of every level for cube maps, as
// separate BMP files.
void WriteTextureBitmaps(IDirect3DDevice9* pDevice, const std::string& folder)
{
    // The bound textures up to the first stage without one.
    for (DWORD stage = 0; stage < kDumpedTextureStages; ++stage)
    {
        IDirect3DBaseTexture9* pBase = nullptr;
        // GetTexture succeeds with a null pointer when nothing is bound, so both cases are tested.
        // This ends the whole walk: with textures on stages 0 and 2 but none on 1, only stage 0 is
        // saved.
        if (FAILED(pDevice->GetTexture(stage, &pBase)) || !pBase)
            return;
        // The type decides which downcast below is valid. A volume texture matches neither branch,
        // so it writes no file, but it is still released and the walk goes on to the next stage.
        const D3DRESOURCETYPE type = pBase->GetType();
        const DWORD levels = pBase->GetLevelCount();
        char szName[64];
        if (type == D3DRTYPE_TEXTURE)
        {
            IDirect3DTexture9* pTexture = static_cast<IDirect3DTexture9*>(pBase);
            for (DWORD level = 0; level < levels; ++level)
            {
                IDirect3DSurface9* pSurface = nullptr;
                // Skips this level only. The continue stays within the level loop, so the
                // texture's own release further down is still reached.
                if (FAILED(pTexture->GetSurfaceLevel(level, &pSurface)) || !pSurface)
                    continue;
                // The name starts with the separator because it is appended directly to the
                // folder: stage 1, level 0 gives "\Texture_1_0.bmp".
                std::snprintf(szName, sizeof(szName), "\\Texture_%u_%u.bmp", static_cast<unsigned>(stage),
                              static_cast<unsigned>(level));
                SaveSurface(pSurface, folder + szName);
            }
        }
        else if (type == D3DRTYPE_CUBETEXTURE)
        {
            IDirect3DCubeTexture9* pCube = static_cast<IDirect3DCubeTexture9*>(pBase);
            // All six faces of one level are saved before the next smaller level.
            for (DWORD level = 0; level < levels; ++level)
                for (int face = 0; face < 6; ++face)
                {
                    IDirect3DSurface9* pSurface = nullptr;
                    if (FAILED(pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &pSurface)) ||
                        !pSurface)
                        continue;
                    // Stage 0, face 3, level 2 gives "\Texture_0_NegY_2.bmp".
                    std::snprintf(szName, sizeof(szName), "\\Texture_%u_%s_%u.bmp", static_cast<unsigned>(stage),
                                  kCubeFaceNames[face], static_cast<unsigned>(level));
                    SaveSurface(pSurface, folder + szName);
                }
        }
        // Balances the reference added by GetTexture. It must come after the level loops, which
        // still use the texture through the cast pointers.
        pBase->Release();
    }
}

// Components are printed as floats and not as bytes, since material colours may lie outside 0 to
// 1.
void WriteColour(FILE* pFile, const char* pszName, const D3DCOLORVALUE& colour)
{
    std::fprintf(pFile, "%s: R:%f G:%f B:%f A:%f\n", pszName, static_cast<double>(colour.r),
                 static_cast<double>(colour.g), static_cast<double>(colour.b), static_cast<double>(colour.a));
}

void WriteMaterial(IDirect3DDevice9* pDevice, const std::string& folder)
{
    DumpFile file(folder + "\\Material.txt");
    if (!file.pFile)
        return;
    // Zeroed first, so that a failed GetMaterial prints zeros instead of stack contents.
    D3DMATERIAL9 material = {};
    pDevice->GetMaterial(&material);
    WriteColour(file.pFile, "Ambient", material.Ambient);
    WriteColour(file.pFile, "Diffuse", material.Diffuse);
    WriteColour(file.pFile, "Emissive", material.Emissive);
    WriteColour(file.pFile, "Specular", material.Specular);
    std::fprintf(file.pFile, "Power: %f\n", static_cast<double>(material.Power));
}

// Records which shaders are bound, by address only. The addresses serve to compare dumps from the
// same run, where an unchanged address suggests the same shader; they mean nothing in another run.
void WriteShaders(IDirect3DDevice9* pDevice, const std::string& folder)
{
    DumpFile file(folder + "\\Shaders.txt");
    if (!file.pFile)
        return;
    // A null pointer, printed as such, means that no shader is bound and the fixed-function
    // pipeline handles that part.
    IDirect3DVertexShader9* pVertexShader = nullptr;
    IDirect3DPixelShader9* pPixelShader = nullptr;
    pDevice->GetVertexShader(&pVertexShader);
    pDevice->GetPixelShader(&pPixelShader);
    std::fprintf(file.pFile, "VertexShader: 0x%p\n", static_cast<void*>(pVertexShader));
    std::fprintf(file.pFile, "PixelShader: 0x%p\n", static_cast<void*>(pPixelShader));
    // The Get calls added a reference to each shader found, which has to be given back.
    if (pVertexShader)
        pVertexShader->Release();
    if (pPixelShader)
        pPixelShader->Release();
}

} // namespace

// Uses the table behind RenderStates.txt, so a value reads the same here as in a dump. The value
// comes from the caller, and the device is not touched.
std::string RenderStateValueText(DWORD state, DWORD value)
{
    return LookUpValueText(kRenderStates, state, value);
}

// Takes no stage, because a state's rows and names are the same for every stage.
std::string TextureStageStateValueText(DWORD type, DWORD value)
{
    return LookUpValueText(kTextureStageStates, type, value);
}

// Writes a snapshot of the current device state into the folder. The device is only read, so the
// call can stand between two draws without changing what they use. Nothing is returned: a file
// that could not be opened is just absent.
void DumpDeviceState(const char* pszFolder)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    // The cache exists from its first use but has no device until SetDevice, so an early call does
    // nothing.
    if (!pDevice || !pszFolder)
        return;
    // CreateDirectoryA makes only the last part of the path, so the parent folder must already
    // exist.
    const std::string folder(pszFolder);
    // An existing folder is used as it is; one that cannot be made lets every
    // file fail to open below.
    CreateDirectoryA(folder.c_str(), nullptr);
    // Each writer opens and closes its own output and shares nothing with the others, so their
    // order does not affect the result.
    WriteRenderStates(pDevice, folder);
    WriteTextureStageStates(pDevice, folder);
    WriteMatrices(pCache, folder);
    WriteTextureBitmaps(pDevice, folder);
    WriteMaterial(pDevice, folder);
    WriteShaders(pDevice, folder);
}
