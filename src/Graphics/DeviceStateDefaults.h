// Direct3D 9's default value of every render, texture-stage and sampler
// state: what a freshly created or reset device holds.
#pragma once

#include <d3d9.h>

struct RenderStateDefault
{
    D3DRENDERSTATETYPE state;
    DWORD value;
};

struct StageStateDefault
{
    D3DTEXTURESTAGESTATETYPE type;
    DWORD stage0Value; // stage 0 differs for the colour and alpha operations
    DWORD otherValue;
};

struct SamplerStateDefault
{
    D3DSAMPLERSTATETYPE type;
    DWORD value;
};

// Drivers start some states at values of their own (the largest point size
// is the card's limit on some). They are listed apart rather than given a
// marker value: every 32-bit pattern is a value some state can hold (0xFFFFFFFF
// is the real default of the texture factor and the stencil masks).
extern const D3DRENDERSTATETYPE g_DriverDefaultRenderStates[];
extern const unsigned g_DriverDefaultRenderStateCount;

// States missing from these tables and from the driver's list default to 0;
// the texture coordinate index defaults to the stage number.
extern const RenderStateDefault g_RenderStateDefaults[];
extern const unsigned g_RenderStateDefaultCount;
extern const StageStateDefault g_StageStateDefaults[];
extern const unsigned g_StageStateDefaultCount;
extern const SamplerStateDefault g_SamplerStateDefaults[];
extern const unsigned g_SamplerStateDefaultCount;

// The bits of a float state value.
DWORD FloatBits(float value);
