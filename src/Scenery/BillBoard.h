// A textured square drawn in screen pixels, turned about its centre and
// added onto the frame (the lens flares). Its centre is the translation row
// of its placement matrix (x, y in pixels).
#pragma once

#include <string>

#include <d3d9.h>
#include <d3dx9math.h>

#include "Scenery/ScreenVertex.h"

class BillBoard
{
public:
    // Loads the texture from the main storage (none when the file is missing
    // or unreadable; the square is then drawn without one). With
    // bAlphaFromColour a JPG or BMP picture gets the mean of its colour as
    // its alpha, so black is see-through.
    BillBoard(IDirect3DDevice9* pDevice, const std::string& strTextureFile, unsigned nSize,
              const D3DXMATRIX& placement, bool bAlphaFromColour);
    virtual ~BillBoard();

    BillBoard(const BillBoard&) = delete;
    BillBoard& operator=(const BillBoard&) = delete;

    // Nothing when the billboard is not valid.
    void Draw();
    // The drawing states (inside the caller's state-cache level).
    void SetStates();
    // The four corners, turned and moved to the centre.
    void BuildVertices();

    IDirect3DTexture9* m_pTexture;
    bool m_bValid;
    unsigned m_nSize; // edge in pixels
    D3DXMATRIX m_Matrix;
    BYTE m_Alpha;
    bool m_bDepthTest;
    // Depth of the square when the depth test is on.
    float m_fDepth;
    float m_fRotation; // radians
    ScreenVertex m_Vertices[4];
    WORD m_Indices[6];
    IDirect3DDevice9* m_pDevice;
};
