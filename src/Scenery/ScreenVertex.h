// A vertex already in screen pixels for the fixed-function pipeline: the
// lens flares' squares and the point that tests whether the sun is hidden.
#pragma once

#include <d3d9.h>

struct ScreenVertex
{
    enum : DWORD
    {
        kFVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1,
    };

    float x = 0.0f, y = 0.0f, z = 0.0f;
    float rhw = 1.0f;
    D3DCOLOR diffuse = 0;
    D3DCOLOR specular = 0;
    float u = 0.0f, v = 0.0f;
};

static_assert(sizeof(ScreenVertex) == 32, "a screen vertex is 32 bytes, the layout of its vertex format");
static_assert(ScreenVertex::kFVF == 452, "XYZRHW | DIFFUSE | SPECULAR | TEX1");
