// One key frame of an object's local placement: its time in seconds and the
// placement.
#pragma once

#include <d3dx9math.h>

struct KeyFrame
{
    float fTime;
    D3DXMATRIX matrix;
};
