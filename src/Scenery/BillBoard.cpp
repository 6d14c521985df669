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
      m_fDepth(0.0f), m_fRotation(0.0f), m_Indices{0, 1, 2, 3, 2, 1}, m_pDevice(pDevice)
{
    m_pTexture = LoadTextureFromStorage(strTextureFile.c_str(), D3DX_DEFAULT_NONPOW2, D3DX_DEFAULT_NONPOW2,
                                        D3DX_DEFAULT, D3DFMT_A8R8G8B8);
    if (m_pTexture && bAlphaFromColour && TakesAlphaFromColour(strTextureFile))
        SetAlphaFromColour(m_pTexture);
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
    m_pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, m_Indices, D3DFMT_INDEX16, m_Vertices,
                                      sizeof(ScreenVertex));
    // The stage must not keep a texture this square may outlive.
    m_pDevice->SetTexture(0, nullptr);
    pCache->PopStates();
}
