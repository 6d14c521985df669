// Whether the device-state cache still knows what the real device holds: the
// check of the suites that let the cache drive a real device.
#pragma once

#include <string>
#include <vector>

#include <d3d9.h>

// Every render, texture stage (8 stages) and sampler (8 samplers) state whose
// shadow in the cache differs from what the device reports, one line each
// ("render state 7", "stage 1 state 32", "sampler 0 state 6"); empty when all
// agree.
std::vector<std::string> StateShadowDifferences(IDirect3DDevice9* pDevice);
