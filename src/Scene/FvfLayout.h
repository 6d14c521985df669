// Where the normal, the diffuse colour and the texture coordinates sit in a
// vertex of a flexible-vertex-format code. The position is always taken as
// three floats; a diffuse colour counts only in formats that also have
// texture coordinates.
#pragma once

#include <windows.h>

struct FvfLayout
{
    explicit FvfLayout(DWORD dwFVF);

    bool bHasNormal;
    BYTE nNormalOffset;
    bool bHasDiffuse;
    BYTE nDiffuseOffset;
    BYTE nTexCoordCount;
    BYTE nTexCoordOffset; // of the first set
};
