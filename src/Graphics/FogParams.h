// Fixed-function fog settings of one user, applied through the state cache.
#pragma once

#include <d3d9.h>

struct FogParams
{
    D3DCOLOR dwColor = 0;
    DWORD dwMode = D3DFOG_NONE; // D3DFOG_NONE, EXP, EXP2 or LINEAR
    bool bRangeFog = false;
    float fDensity = 0.0f;
    float fStart = 0.0f;
    float fEnd = 0.0f;

    // Range fog is only switched on here, never off.
    void Apply() const;
};
