// How the tuning panel looks this frame: colours, box margins, indent, text
// scale, position and the half height of its window, read from the tree's
// "Tuning." keys by the application before every drawing.
#pragma once

#include <d3dx9math.h>

#include "Utils/TuningControl.h"

struct TuningDrawParams
{
    D3DXCOLOR activeAdd; // added to the colour of the cursor line
    D3DXCOLOR branchColour;
    D3DXCOLOR leafColour;
    D3DXCOLOR valueColour;
    D3DXCOLOR detailsColour;
    D3DXCOLOR backgroundColour;
    D3DXCOLOR filterColour;
    D3DXCOLOR pathColour;
    bool bBackground; // boxes under the text
    float marginX; // how far a box reaches beyond its text
    float marginY;
    int indent; // pixels per depth
    float textScale;
    float posX; // left edge and cursor-line top, in pixels
    float posY;
    int halfWindow; // lines shown above and below the cursor line
};

// Reads the parameters (a missing key reads as 0; "Tuning.FontScale" as 1)
// and multiplies the font scale by the application's font size.
TuningDrawParams ReadTuningDrawParams(TuningControl& tree, float fontSize);
