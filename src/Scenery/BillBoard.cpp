// A screen-space textured square for the lens flares.
#include "Scenery/BillBoard.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/LoadTextureFromStorage.h"
#include "Graphics/SurfacePixels.h"

namespace
{
// Pictures without an alpha channel of their own.
bool TakesAlphaFromColour(const std::string& strFile)
{
    if (strFile.size() < 3)
        return false;
    std::string ext = strFile.substr(strFile.size() - 3);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return (char)std::toupper(c); });
    return ext == "JPG" || ext == "BMP";
}
} // namespace

BillBoard::BillBoard(IDirect3DDevice9* pDevice, const std::string& strTextureFile, unsigned nSize,
                     const D3DXMATRIX& placement, bool bAlphaFromColour)
    : m_pTexture(nullptr), m_bValid(true), m_nSize(nSize), m_Matrix(placement), m_Alpha(255), m_bDepthTest(false),
      m_fDepth(0.0f), m_fRotation(0.0f), m_Indices{0, 1, 2, 3, 2, 1}, m_pDevice(pDevice), m_bLitPartOnly(true),
      m_nTextureEdge(0)
{
    m_pTexture = LoadTextureFromStorage(strTextureFile.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                        D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    if (m_pTexture && bAlphaFromColour && TakesAlphaFromColour(strTextureFile))
        SetAlphaFromColour(m_pTexture);
    D3DSURFACE_DESC desc = {};
    if (m_pTexture && SUCCEEDED(m_pTexture->GetLevelDesc(0, &desc)) && desc.Width == desc.Height)
    {
        m_nTextureEdge = desc.Width;
        m_RadialLight = MeasureRadialLight(m_pTexture);
    }
}

BillBoard::~BillBoard()
{
    if (m_pTexture)
        m_pTexture->Release();
}

void BillBoard::BuildVertices()
{
    const float h = m_nSize * 0.5f;
    const float corners[4][2] = {{-h, -h}, {-h, h}, {h, -h}, {h, h}};
    const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    const float c = std::cos(m_fRotation), s = std::sin(m_fRotation);
    for (int i = 0; i < 4; ++i)
    {
        ScreenVertex& v = m_Vertices[i];
        v.x = corners[i][0] * c - corners[i][1] * s + m_Matrix._41;
        v.y = corners[i][0] * s + corners[i][1] * c + m_Matrix._42;
        v.z = m_bDepthTest ? m_fDepth : 0.0f;
        v.rhw = 1.0f;
        v.diffuse = 0xFFFFFFFF;
        v.specular = 0xFF000000;
        v.u = uv[i][0];
        v.v = uv[i][1];
    }
}

std::vector<float> BillBoard::MeasureRadialLight(IDirect3DTexture9* pTexture)
{
    std::vector<float> light;
    D3DSURFACE_DESC desc = {};
    if (!pTexture || FAILED(pTexture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
        return light;
    D3DLOCKED_RECT locked = {};
    if (FAILED(pTexture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return light;
    light.assign(kLightBins, 0.0f);
    const float fCorner = std::sqrt(2.0f);
    for (UINT row = 0; row < desc.Height; ++row)
    {
        const BYTE* pRow = static_cast<const BYTE*>(locked.pBits) + row * locked.Pitch;
        // Texel centres, with 1 at the middle of an edge.
        const float dy = ((row + 0.5f) / desc.Height - 0.5f) * 2.0f;
        for (UINT column = 0; column < desc.Width; ++column)
        {
            D3DXCOLOR colour(0, 0, 0, 1);
            ReadPixel(pRow, desc.Format, column, colour);
            const float dx = ((column + 0.5f) / desc.Width - 0.5f) * 2.0f;
            const float fLight = std::max(std::max(colour.r, colour.g), colour.b) * colour.a;
            const int nBin = std::min(kLightBins - 1, (int)(std::sqrt(dx * dx + dy * dy) / fCorner * kLightBins));
            light[nBin] = std::max(light[nBin], fLight);
        }
    }
    pTexture->UnlockRect(0);
    return light;
}

bool BillBoard::FindLitRing(const std::vector<float>& radialLight, BYTE alpha, unsigned nTextureEdge, float& rInner,
                            float& rOuter)
{
    // One step of 8 bits at that alpha: the texels left out add less than a
    // step to any channel (at most one after rounding), where the faint skirt
    // of a big glow would cost a third of its disc.
    const float fLeast = 1.0f / std::max(1, (int)alpha);
    int nFirst = -1, nLast = -1;
    for (int i = 0; i < (int)radialLight.size(); ++i)
        if (radialLight[i] >= fLeast)
        {
            if (nFirst < 0)
                nFirst = i;
            nLast = i;
        }
    if (nFirst < 0 || nTextureEdge == 0)
        return false;
    // Bilinear filtering reaches under 1.5 texels: 2 texels, each 2 / edge
    // of these distances.
    const float fBin = std::sqrt(2.0f) / radialLight.size();
    const float fMargin = 2.0f * 2.0f / nTextureEdge;
    rInner = std::max(0.0f, nFirst * fBin - fMargin);
    rOuter = (nLast + 1) * fBin + fMargin;
    return true;
}

bool BillBoard::BuildLitShape()
{
    // Drawn smaller than its picture the square samples the smaller mip
    // levels too, whose texels reach farther: whole. Larger it is magnified
    // and reads the full picture alone; half as large again leaves room for
    // a rasterizer that rounds its level of detail up (a turned square's
    // texel steps measured along the axes are up to a root of two longer).
    if (!m_bLitPartOnly || m_RadialLight.empty() || 2 * m_nSize < 3 * m_nTextureEdge)
        return false;
    float rInner = 0.0f, rOuter = 0.0f;
    if (!FindLitRing(m_RadialLight, m_Alpha, m_nTextureEdge, rInner, rOuter))
    {
        // Nothing to add at this alpha.
        m_ShapeVertices.clear();
        m_ShapeIndices.clear();
        return true;
    }
    const float kPi = 3.14159265f;
    // The outer polygon holds the circle: its corners lie beyond it.
    const float fOuterCorner = rOuter / std::cos(kPi / kShapeSides);
    if (fOuterCorner > 1.0f)
        return false;
    // A hole smaller than a few pixels is not worth its triangles.
    const float h = m_nSize * 0.5f;
    const bool bHole = rInner * h > 4.0f;
    const float c = std::cos(m_fRotation), s = std::sin(m_fRotation);
    m_ShapeVertices.clear();
    m_ShapeIndices.clear();
    auto addVertex = [&](float fLocalX, float fLocalY) {
        // Local units: 1 is the middle of an edge.
        ScreenVertex v;
        const float x = fLocalX * h, y = fLocalY * h;
        v.x = x * c - y * s + m_Matrix._41;
        v.y = x * s + y * c + m_Matrix._42;
        v.z = m_bDepthTest ? m_fDepth : 0.0f;
        v.rhw = 1.0f;
        v.diffuse = 0xFFFFFFFF;
        v.specular = 0xFF000000;
        v.u = (fLocalX + 1.0f) * 0.5f;
        v.v = (fLocalY + 1.0f) * 0.5f;
        m_ShapeVertices.push_back(v);
    };
    if (!bHole)
        addVertex(0.0f, 0.0f);
    for (int i = 0; i < kShapeSides; ++i)
    {
        const float a = 2.0f * kPi * i / kShapeSides;
        addVertex(fOuterCorner * std::cos(a), fOuterCorner * std::sin(a));
        // The inner polygon's corners lie on the hole's circle: it stays
        // inside it.
        if (bHole)
            addVertex(rInner * std::cos(a), rInner * std::sin(a));
    }
    for (int i = 0; i < kShapeSides; ++i)
    {
        const int j = (i + 1) % kShapeSides;
        if (bHole)
        {
            const WORD o0 = (WORD)(2 * i), i0 = (WORD)(2 * i + 1), o1 = (WORD)(2 * j), i1 = (WORD)(2 * j + 1);
            const WORD quad[6] = {o0, o1, i0, i0, o1, i1};
            m_ShapeIndices.insert(m_ShapeIndices.end(), quad, quad + 6);
        }
        else
        {
            const WORD fan[3] = {0, (WORD)(1 + i), (WORD)(1 + j)};
            m_ShapeIndices.insert(m_ShapeIndices.end(), fan, fan + 3);
        }
    }
    return true;
}

void BillBoard::SetStates()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_TFACTOR);
    pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    pCache->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    pCache->SetRenderState(D3DRS_TEXTUREFACTOR, (DWORD)m_Alpha << 24 | 0xFFFFFF);
    m_pDevice->SetTexture(0, m_pTexture);
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    pCache->SetRenderState(D3DRS_ZENABLE, m_bDepthTest ? D3DZB_TRUE : D3DZB_FALSE);
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
}

void BillBoard::Draw()
{
    if (!m_bValid || !m_pDevice)
        return;
    const bool bShape = BuildLitShape();
    if (bShape && m_ShapeIndices.empty())
        return;
    if (!bShape)
        BuildVertices();
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    SetStates();
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    pCache->SetTransform(D3DTS_WORLD, &identity);
    m_pDevice->SetFVF(ScreenVertex::kFVF);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
    if (bShape)
        m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, (UINT)m_ShapeVertices.size(),
                                          (UINT)m_ShapeIndices.size() / 3, m_ShapeIndices.data(), D3DFMT_INDEX16,
                                          m_ShapeVertices.data(), sizeof(ScreenVertex));
    else
        m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_Indices, D3DFMT_INDEX16, m_Vertices,
                                          sizeof(ScreenVertex));
    // The stage must not keep a texture this square may outlive.
    m_pDevice->SetTexture(0, nullptr);
    pCache->PopStates();
}
