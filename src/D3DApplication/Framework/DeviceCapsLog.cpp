// The caps block of the start-up log: one line per field of D3DCAPS9, in the
// structure's order, written from a table of the fields.
#include <cstddef>
#include <cstring>

#include "D3DApplication/Framework/SystemInfoLog.h"
#include "Utils/Log.h"

namespace
{
// Picks both the type a field is read as and the format it is printed with: Unsigned and
// ShaderVersion read a DWORD, Signed an INT, Float and WholeFloat a float. GuardBand reads no
// field through the table.
enum class CapsValue
{
    Unsigned,      // "%u"
    Signed,        // "%i"
    Float,         // "%f"
    ShaderVersion, // "%u.%u" of the major and minor byte
    WholeFloat,    // a float written as a whole number
    GuardBand,     // the four guard-band floats on one line
};

// One row of the table. The offset counts bytes from the start of D3DCAPS9, and the kind must
// match the member's real type, because nothing checks it: a float of 1.0 listed as Unsigned would
// be logged as its bit pattern, 1065353216.
struct CapsField
{
    const char* pszName;
    size_t offset;
    CapsValue value;
};

// The member's name is used twice, as the printed text and inside offsetof, so the label cannot
// drift from the field it describes, and a misspelt member does not compile.
#define CAPS_FIELD(name, value) {#name, offsetof(D3DCAPS9, name), CapsValue::value}

// Left out: DeviceType, AdapterOrdinal, PresentationIntervals,
// MaxNpatchTessellationLevel and Reserved5.
const CapsField kCapsFields[] = {
    CAPS_FIELD(Caps, Unsigned),
    CAPS_FIELD(Caps2, Unsigned),
    CAPS_FIELD(Caps3, Unsigned),
    CAPS_FIELD(CursorCaps, Unsigned),
    CAPS_FIELD(DevCaps, Unsigned),
    CAPS_FIELD(PrimitiveMiscCaps, Unsigned),
    CAPS_FIELD(RasterCaps, Unsigned),
    CAPS_FIELD(ZCmpCaps, Unsigned),
    CAPS_FIELD(SrcBlendCaps, Unsigned),
    CAPS_FIELD(DestBlendCaps, Unsigned),
    CAPS_FIELD(AlphaCmpCaps, Unsigned),
    CAPS_FIELD(ShadeCaps, Unsigned),
    CAPS_FIELD(TextureCaps, Unsigned),
    CAPS_FIELD(TextureFilterCaps, Unsigned),
    CAPS_FIELD(CubeTextureFilterCaps, Unsigned),
    CAPS_FIELD(VolumeTextureFilterCaps, Unsigned),
    CAPS_FIELD(TextureAddressCaps, Unsigned),
    CAPS_FIELD(VolumeTextureAddressCaps, Unsigned),
    CAPS_FIELD(LineCaps, Unsigned),
    CAPS_FIELD(MaxTextureWidth, Unsigned),
    CAPS_FIELD(MaxTextureHeight, Unsigned),
    CAPS_FIELD(MaxVolumeExtent, Unsigned),
    CAPS_FIELD(MaxTextureRepeat, Unsigned),
    CAPS_FIELD(MaxTextureAspectRatio, Unsigned),
    CAPS_FIELD(MaxAnisotropy, Unsigned),
    CAPS_FIELD(MaxVertexW, Float),
    CAPS_FIELD(GuardBandLeft, GuardBand),
    CAPS_FIELD(ExtentsAdjust, Float),
    CAPS_FIELD(StencilCaps, Unsigned),
    CAPS_FIELD(FVFCaps, Unsigned),
    CAPS_FIELD(TextureOpCaps, Unsigned),
    CAPS_FIELD(MaxTextureBlendStages, Unsigned),
    CAPS_FIELD(MaxSimultaneousTextures, Unsigned),
    CAPS_FIELD(VertexProcessingCaps, Unsigned),
    CAPS_FIELD(MaxActiveLights, Unsigned),
    CAPS_FIELD(MaxUserClipPlanes, Unsigned),
    CAPS_FIELD(MaxVertexBlendMatrices, Unsigned),
    CAPS_FIELD(MaxVertexBlendMatrixIndex, Unsigned),
    CAPS_FIELD(MaxPointSize, WholeFloat),
    CAPS_FIELD(MaxPrimitiveCount, Unsigned),
    CAPS_FIELD(MaxVertexIndex, Unsigned),
    CAPS_FIELD(MaxStreams, Unsigned),
    CAPS_FIELD(MaxStreamStride, Unsigned),
    CAPS_FIELD(VertexShaderVersion, ShaderVersion),
    CAPS_FIELD(MaxVertexShaderConst, Unsigned),
    CAPS_FIELD(PixelShaderVersion, ShaderVersion),
    CAPS_FIELD(PixelShader1xMaxValue, Float),
    CAPS_FIELD(DevCaps2, Unsigned),
    CAPS_FIELD(MasterAdapterOrdinal, Unsigned),
    CAPS_FIELD(AdapterOrdinalInGroup, Unsigned),
    CAPS_FIELD(NumberOfAdaptersInGroup, Unsigned),
    CAPS_FIELD(DeclTypes, Unsigned),
    CAPS_FIELD(NumSimultaneousRTs, Unsigned),
    CAPS_FIELD(StretchRectFilterCaps, Unsigned),
    {"VS20Caps.Caps", offsetof(D3DCAPS9, VS20Caps.Caps), CapsValue::Unsigned},
    {"VS20Caps.DynamicFlowControlDepth", offsetof(D3DCAPS9, VS20Caps.DynamicFlowControlDepth), CapsValue::Signed},
    {"VS20Caps.NumTemps", offsetof(D3DCAPS9, VS20Caps.NumTemps), CapsValue::Signed},
    {"VS20Caps.StaticFlowControlDepth", offsetof(D3DCAPS9, VS20Caps.StaticFlowControlDepth), CapsValue::Signed},
    {"PS20Caps.Caps", offsetof(D3DCAPS9, PS20Caps.Caps), CapsValue::Unsigned},
    {"PS20Caps.DynamicFlowControlDepth", offsetof(D3DCAPS9, PS20Caps.DynamicFlowControlDepth), CapsValue::Signed},
    {"PS20Caps.NumTemps", offsetof(D3DCAPS9, PS20Caps.NumTemps), CapsValue::Signed},
    {"PS20Caps.StaticFlowControlDepth", offsetof(D3DCAPS9, PS20Caps.StaticFlowControlDepth), CapsValue::Signed},
    {"PS20Caps.NumInstructionSlots", offsetof(D3DCAPS9, PS20Caps.NumInstructionSlots), CapsValue::Signed},
    CAPS_FIELD(VertexTextureFilterCaps, Unsigned),
    CAPS_FIELD(MaxVShaderInstructionsExecuted, Unsigned),
    CAPS_FIELD(MaxPShaderInstructionsExecuted, Unsigned),
    CAPS_FIELD(MaxVertexShader30InstructionSlots, Unsigned),
    CAPS_FIELD(MaxPixelShader30InstructionSlots, Unsigned),
};

#undef CAPS_FIELD

// Reads a T that starts at the given byte offset. T has to be the type of the member there, since
// the offset carries no type of its own.
template <class T>
T ReadField(const D3DCAPS9& caps, size_t offset)
{
    T value;
    // The offset is in bytes, hence the cast to a char pointer before adding. Copying the bytes
    // avoids reading the structure through a pointer of an unrelated type.
    std::memcpy(&value, reinterpret_cast<const char*>(&caps) + offset, sizeof(value));
    return value;
}
} // namespace

void LogDeviceCaps(const D3DCAPS9& caps)
{
    // Table order is log order, so moving a row moves its line in the log.
    for (const CapsField& field : kCapsFields)
    {
        // There is no default case: a new CapsValue without a case here would drop its fields from
        // the log without a message.
        switch (field.value)
        {
        case CapsValue::Unsigned:
            // DWORD is an unsigned long on Windows while %u expects an unsigned int, so the cast
            // makes the argument match the format.
            LogPrintf(&g_Log, "%s = %u\n", field.pszName, static_cast<unsigned>(ReadField<DWORD>(caps, field.offset)));
            break;
        case CapsValue::Signed:
            LogPrintf(&g_Log, "%s = %i\n", field.pszName, static_cast<int>(ReadField<INT>(caps, field.offset)));
            break;
        case CapsValue::Float:
            LogPrintf(&g_Log, "%s = %f\n", field.pszName, static_cast<double>(ReadField<float>(caps, field.offset)));
            break;
        case CapsValue::WholeFloat:
            // The conversion drops the fraction: 8192.0 is logged as 8192 and 64.5 would be logged
            // as 64.
            LogPrintf(&g_Log, "%s = %u\n", field.pszName,
                      static_cast<unsigned>(ReadField<float>(caps, field.offset)));
            break;
        case CapsValue::ShaderVersion:
        {
            DWORD version = ReadField<DWORD>(caps, field.offset);
            // Only the low two bytes are the version number. For shader model 3.0 a vertex shader
            // version is 0xFFFE0300: shifting by 8 and masking gives 3, the low byte gives 0, and
            // the line ends in 3.0. The marker in the upper word is masked away.
            LogPrintf(&g_Log, "%s = %u.%u\n", field.pszName, static_cast<unsigned>((version >> 8) & 0xFF),
                      static_cast<unsigned>(version & 0xFF));
            break;
        }
        case CapsValue::GuardBand:
            // The row's name and offset are not used here; the four floats come straight from the
            // structure. The single GuardBandLeft row only fixes where the line appears, which is
            // why the other three members have no rows of their own.
            LogPrintf(&g_Log, "GuardBand Left,Top,Right,Botton = %f,%f,%f,%f\n", caps.GuardBandLeft,
                      caps.GuardBandTop, caps.GuardBandRight, caps.GuardBandBottom);
            break;
        }
    }
}
