// Hands the draws recorded so far to the renderer, without waiting for them.
//
// Mesa's software renderer (what the player meets under Wine without a card)
// sorts a frame's triangles into screen tiles on the drawing thread and fills
// the tiles on threads of its own only once the frame is handed over: while
// the frame is sorted the fill threads wait, and while they fill the drawing
// thread waits for the present. Handed over in the middle of the frame, the
// part drawn so far is filled while the rest is sorted. A card starts on the
// commands sooner, which costs it nothing. The picture is the same.
#pragma once

#include <d3d9.h>

#include "Graphics/DeviceObject.h"

class CDrawFlush : public CDeviceObject
{
public:
    CDrawFlush() = default;
    ~CDrawFlush() override;

    // An event after the draws so far, asked for with the flush flag and not
    // waited for. A device without event queries is left as it is.
    void Flush(IDirect3DDevice9* pDevice);

    void OnLostDevice() override;

private:
    IDirect3DQuery9* m_pEvent = nullptr; // owned
    bool m_bNoEvents = false;
};
