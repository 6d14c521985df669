// Turning tuning values into what the frame uses: the tuned colours of the
// background and the ambient light, and the two fog records the scene reads
// once (the mountains' and the landscape's).
#pragma once

#include <string>

#include <d3d9.h>

#include "Graphics/FogParams.h"

class TuningControl;

// One colour channel of a tuned background or ambient colour: the value
// times 255, truncated toward zero and held to 0..255, so a value tuned a
// little past 1.0 stays at full brightness instead of wrapping to a dark one.
BYTE TunedColorChannel(float fValue);
// An opaque colour from three tuned channels.
D3DCOLOR TunedColor(float r, float g, float b);

// The fog record under a key prefix ("Fog." or "Fog.Mountains."): the keys
// ColorR, ColorG, ColorB, Mode, Density, LinearStart and LinearEnd, each
// marked used; the mode truncated to an integer, range fog off.
FogParams ReadFogRecord(TuningControl& tuning, const std::string& strPrefix);
