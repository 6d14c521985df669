// A textured square drawn in screen pixels, turned about its centre and
// added onto the frame (the lens flares). Its centre is the translation row
// of its placement matrix (x, y in pixels).
//
// A flare's picture is light round its centre on black, and the big flares
// cover much of the screen: every pixel of the square costs a software
// renderer its time, also where it adds nothing. So the square is drawn as
// the ring (or disc) of the picture that can add light at the square's
// strength: at load the most light of any texel is noted for each distance
// from the centre, and at each draw the ring takes the distances whose light
// reaches a step of the frame's 8 bits, widened by two texels for the
// filtering. Small squares (drawn from the smaller mip levels, whose texels
// spread farther) and pictures with light in their corners are drawn whole.
#pragma once

#include <string>
#include <vector>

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

    // The most light (brightest channel x alpha, 0 to 1) of any texel at
    // each distance from the centre: kLightBins steps from the centre to a
    // corner (a distance of 1 is the middle of an edge). Empty without a
    // readable texture.
    static std::vector<float> MeasureRadialLight(IDirect3DTexture9* pTexture);
    // The distances (1: the middle of an edge) between which the picture can
    // add light at the alpha, widened by the filtering's reach on a texture
    // of that edge. False: no light at all. rOuter beyond 1 means the
    // corners add light.
    static bool FindLitRing(const std::vector<float>& radialLight, BYTE alpha, unsigned nTextureEdge, float& rInner,
                            float& rOuter);
    // The ring's (or, without a hole, the disc's) triangles, turned and
    // moved as the square; false when the square is drawn whole instead.
    bool BuildLitShape();

    enum
    {
        kLightBins = 256,
        kShapeSides = 32,
    };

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
    // Draws only the part of the square that can add light (on by default).
    bool m_bLitPartOnly;
    std::vector<float> m_RadialLight;
    unsigned m_nTextureEdge; // texels of the picture's top level
    std::vector<ScreenVertex> m_ShapeVertices;
    std::vector<WORD> m_ShapeIndices;
};
