// The blur's passes. Each pass clears its target to black and adds every tap
// with weight 1 / taps, so a pixel ends as the average of its input sampled
// at the taps' offsets (mirrored at the edges). The offsets of a pass are
// centred on their mean, so the picture does not drift from pass to pass.
#include "Graphics/RandomBlur.h"

#include <cmath>
#include <cstdlib>

#include "Graphics/DeviceStateCache.h"
#include "Graphics/ManagedTexture.h"
#include "Graphics/SourceLocationLog.h"
#include "Utils/ColorByte.h"
#include "Utils/ComRelease.h"
#include "Utils/Log.h"

namespace
{

const char kSizeMessage[] = "CRandomBlur constructor. Width: %u; Height: %u\n";
// Blur treats a smaller displacement as zero. A table entry lies less than 8.6 from its pass's
// mean on each axis, so even across 4096 texels a tap would move by under 0.004 texel.
const float kNothingToBlur = 1e-7f;
const float kTwoPi = 6.2831855f;

// Vertex formats by texture count: one coordinate set per stage.
const DWORD kTextureFvf[CRandomBlur::kMaxTextureStages + 1] = {
    D3DFVF_XYZRHW,               // no texture
    D3DFVF_XYZRHW | D3DFVF_TEX1, // the single-tap format
    D3DFVF_XYZRHW | D3DFVF_TEX2, D3DFVF_XYZRHW | D3DFVF_TEX3, D3DFVF_XYZRHW | D3DFVF_TEX4,
    D3DFVF_XYZRHW | D3DFVF_TEX5, D3DFVF_XYZRHW | D3DFVF_TEX6, D3DFVF_XYZRHW | D3DFVF_TEX7,
    D3DFVF_XYZRHW | D3DFVF_TEX8,
};

// The two triangles over the target, as corner texture coordinates.
const float kCorners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};

// The device reads this as raw memory, so the field order and the 24-byte stride must match the
// FVF. x and y are already target pixels and are not transformed.
struct SingleTapVertex // XYZRHW | TEX1
{
    float x, y, z, rhw;
    float u, v;
};

// Shared by all blurs in the process and empty until the first one with a device and a source is
// constructed; PassMean and GetTapOffset check for that.
std::vector<CRandomBlur::Offset> s_OffsetTable;
CRandomBlur::Presets s_Presets = {5.0f, 5, 4, 0.0001f};

float Uniform(float a, float b)
{
    return a + static_cast<float>(std::rand()) / 32767.0f * (b - a);
}

} // namespace

// Replaces the whole shared table, so constructing another blur also changes the offsets that
// existing blurs use from then on.
void CRandomBlur::BuildOffsetTable()
{
    s_OffsetTable.clear();
    s_OffsetTable.reserve(kOffsetTableSize);
    for (int i = 0; i < kOffsetTableSize; ++i)
    {
        // Box-Muller: two uniform pairs give two independent normal values.
        const float u1 = Uniform(0.0001f, 0.9999f);
        const float w1 = Uniform(0.0f, 1.0f);
        const float u2 = Uniform(0.0001f, 0.9999f);
        const float w2 = Uniform(0.0f, 1.0f);
        Offset offset;
        // The u values stay off 0 to keep the logarithm finite, which limits an entry to sqrt(-2
        // ln 0.0001), about 4.29. With u2 = 0.5 and w2 = 0, x is sqrt(1.386) * 1, about 1.18.
        offset.x = std::sqrt(-2.0f * std::log(u2)) * std::cos(kTwoPi * w2);
        offset.y = std::sqrt(-2.0f * std::log(u1)) * std::cos(kTwoPi * w1);
        s_OffsetTable.push_back(offset);
    }
}

const std::vector<CRandomBlur::Offset>& CRandomBlur::GetOffsetTable()
{
    return s_OffsetTable;
}

const CRandomBlur::Presets& CRandomBlur::GetPresets()
{
    return s_Presets;
}

DWORD CRandomBlur::GetTextureFVF(int nTextureCount)
{
    if (nTextureCount >= 0 && nTextureCount <= kMaxTextureStages)
        return kTextureFvf[nTextureCount];
    LogPrintf(&g_Log, "CRandomBlur::GetTextureFVF bad texture count %d.\n", nTextureCount);
    return D3DFVF_XYZRHW;
}

// Checks the device, fixes the target size and prepares the table and the vertex buffer. No
// texture is created yet, since CManagedTexture waits for the first GetTexture. Failures do not
// throw but clear m_bValid; nothing sets it again later, so an invalid blur can only be replaced
// by a new object.
CRandomBlur::CRandomBlur(IDirect3DDevice9* pDevice, IDirect3DTexture9* pSource, int nOverrideHeight,
                         int nOverrideWidth, int /*nUnused1*/, int /*nUnused2*/)
    : m_nPasses(1),
      m_nTaps(1),
      m_fDisplacement(0.0f),
      m_pSource(pSource),
      m_bModulate(true),
      m_fModulateFactor(1.0f),
      m_TargetRect(),
      m_bValid(true),
      m_pDevice(pDevice),
      m_pSavedRenderTarget(nullptr),
      m_pSavedDepthSurface(nullptr),
      m_SavedViewport(),
      m_TargetViewport(),
      m_nTextureCount(0)
{
    if (!pDevice || !pSource)
    {
        m_bValid = false;
        return;
    }

    // The device must be able to say what is bound, or the blur could not
    // put it back.
    IDirect3DSurface9* pSurface = nullptr;
    if (FAILED(pDevice->GetRenderTarget(0, &pSurface)))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
    }
    ReleaseAndClear(pSurface);
    if (FAILED(pDevice->GetDepthStencilSurface(&pSurface)))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
    }
    ReleaseAndClear(pSurface);
    D3DVIEWPORT9 viewport;
    if (FAILED(pDevice->GetViewport(&viewport)))
        m_bValid = false;

    D3DSURFACE_DESC desc = {};
    if (FAILED(pSource->GetLevelDesc(0, &desc)))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
    }
    UINT nWidth = desc.Width;
    UINT nHeight = desc.Height;
    if (nWidth == 0 || nHeight == 0)
        LogPrintf(&g_Log, kSizeMessage, nWidth, nHeight);
    // One override alone has no effect, and signs are dropped: -256 and 512 give a target 512 wide
    // and 256 high.
    if (nOverrideHeight != 0 && nOverrideWidth != 0)
    {
        nHeight = static_cast<UINT>(std::abs(nOverrideHeight));
        nWidth = static_cast<UINT>(std::abs(nOverrideWidth));
    }
    if (nWidth == 0 || nHeight == 0)
        LogPrintf(&g_Log, kSizeMessage, nWidth, nHeight);

    m_pTargets[0].reset(new CManagedTexture(nWidth, nHeight, desc.Format));
    m_pTargets[1].reset(new CManagedTexture(nWidth, nHeight, desc.Format));
    m_TargetRect = RECT{0, 0, static_cast<LONG>(nWidth), static_cast<LONG>(nHeight)};
    m_TargetViewport = D3DVIEWPORT9{0, 0, nWidth, nHeight, 0.0f, 1.0f};
    if (nWidth == 0 || nHeight == 0)
    {
        // No texture can be made of that size: say so now rather than at
        // every frame's attempt.
        LogPrintf(&g_Log, kSizeMessage, nWidth, nHeight);
        m_bValid = false;
    }

    BuildOffsetTable();

    m_bModulate = true;
    m_fModulateFactor = 1.0f;
    s_Presets = Presets{5.0f, 5, 4, 0.0001f};
    // If this query fails the count stays 0 and BlurPass draws the taps one at a time.
    D3DCAPS9 caps = {};
    if (SUCCEEDED(pDevice->GetDeviceCaps(&caps)))
        m_nTextureCount = static_cast<int>(caps.MaxSimultaneousTextures);
    // Sized once for the widest vertex: with 8 stages that is 4 + 2 * 8 = 20 floats, 120 for all
    // six. RenderPass writes here without resizing, so m_nTextureCount must not change afterwards.
    m_Vertices.assign(6 * (4 + 2 * static_cast<size_t>(m_nTextureCount > 0 ? m_nTextureCount : 0)), 0.0f);
}

CRandomBlur::~CRandomBlur()
{
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
}

IDirect3DTexture9* CRandomBlur::TargetTexture(int nIndex)
{
    return m_pTargets[nIndex] ? m_pTargets[nIndex]->GetTexture() : nullptr;
}

// The device adds a reference to each surface it returns, so older pointers are released before
// they are overwritten. RestoreTargets gives the new references back.
void CRandomBlur::SaveTargets()
{
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
    if (FAILED(m_pDevice->GetRenderTarget(0, &m_pSavedRenderTarget)))
    {
        m_pSavedRenderTarget = nullptr;
        m_bValid = false;
    }
    if (FAILED(m_pDevice->GetDepthStencilSurface(&m_pSavedDepthSurface)))
    {
        m_pSavedDepthSurface = nullptr;
        m_bValid = false;
    }
    if (FAILED(m_pDevice->GetViewport(&m_SavedViewport)))
        m_bValid = false;
}

HRESULT CRandomBlur::RestoreTargets()
{
    // Each one is put back even when another fails.
    HRESULT hr = m_pDevice->SetRenderTarget(0, m_pSavedRenderTarget);
    const HRESULT hrDepth = m_pDevice->SetDepthStencilSurface(m_pSavedDepthSurface);
    // The viewport must come after the render target, because SetRenderTarget resets it to the
    // whole of the new target.
    const HRESULT hrViewport = m_pDevice->SetViewport(&m_SavedViewport);
    if (SUCCEEDED(hr))
        hr = FAILED(hrDepth) ? hrDepth : hrViewport;
    ReleaseAndClear(m_pSavedRenderTarget);
    ReleaseAndClear(m_pSavedDepthSurface);
    if (FAILED(hr))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
    }
    return hr;
}

// Pass 0 reads the source and writes target 0; a later pass i reads target (i + 1) % 2 and writes
// target i % 2. Three passes go source to 0, 0 to 1, 1 to 0, and the result is target (3 + 1) % 2
// = 0. A returned target is lent without an AddRef, and the next Blur may draw over it.
IDirect3DTexture9* CRandomBlur::Blur()
{
    if (!m_bValid)
        return nullptr;
    // From here on every exit must go through RestoreTargets, which also drops the references
    // taken here.
    SaveTargets();
    if (m_nTaps == 0 || m_nPasses == 0 || std::fabs(m_fDisplacement) < kNothingToBlur)
    {
        RestoreTargets();
        return m_pSource;
    }

    IDirect3DTexture9* pFirst = TargetTexture(0);
    if (!pFirst || FAILED(BlurPass(m_pSource, pFirst, 0)))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
        RestoreTargets();
        return nullptr;
    }
    for (int i = 1; i < m_nPasses; ++i)
    {
        IDirect3DTexture9* pInput = TargetTexture((i + 1) % 2);
        IDirect3DTexture9* pOutput = TargetTexture(i % 2);
        if (!pInput || !pOutput || FAILED(BlurPass(pInput, pOutput, i)))
        {
            LOG_ERROR_AT_THIS_LINE();
            m_bValid = false;
            RestoreTargets();
            return nullptr;
        }
    }
    if (FAILED(RestoreTargets()))
        return nullptr;
    return TargetTexture((m_nPasses + 1) % 2);
}

// Averages the n consecutive entries that the pass uses, starting at nPass * n and wrapping at the
// table's end. With 4 taps, pass 2 uses entries 8 to 11; with 40 taps, pass 250 is back at entry
// 0. GetTapOffset must keep the same index formula, or a pass's offsets would no longer sum to
// zero.
CRandomBlur::Offset CRandomBlur::PassMean(int nPass) const
{
    Offset mean = {0.0f, 0.0f};
    const int n = m_nTaps;
    if (n <= 0 || s_OffsetTable.empty())
        return mean;
    const long long size = static_cast<long long>(s_OffsetTable.size());
    for (int k = 0; k < n; ++k)
    {
        // The product is formed in 64 bits so that large pass and tap counts do not overflow an
        // int before the modulo.
        const Offset& entry = s_OffsetTable[static_cast<size_t>((k + static_cast<long long>(nPass) * n) % size)];
        mean.x += entry.x;
        mean.y += entry.y;
    }
    mean.x /= static_cast<float>(n);
    mean.y /= static_cast<float>(n);
    return mean;
}

// The mean is computed anew on each call, so a pass of n taps reads about n * n entries. A single
// tap equals its own mean, which leaves only the half texel: the pass becomes an unshifted copy.
CRandomBlur::Offset CRandomBlur::GetTapOffset(int nPass, int nTap) const
{
    const Offset mean = PassMean(nPass);
    // Direct3D 9 has pixel centres at whole coordinates but texel centres at halves; without this
    // shift the picture would creep by half a texel per pass. For a width of 256 it is 0.5 / 256,
    // about 0.00195.
    Offset offset = {0.5f / static_cast<float>(m_TargetRect.right), 0.5f / static_cast<float>(m_TargetRect.bottom)};
    if (m_nTaps <= 0 || s_OffsetTable.empty())
        return offset;
    const long long size = static_cast<long long>(s_OffsetTable.size());
    const Offset& entry =
        s_OffsetTable[static_cast<size_t>((nTap + static_cast<long long>(nPass) * m_nTaps) % size)];
    // The displacement is in texture coordinates, not pixels: 0.01 times a distance of 1 from the
    // mean is 2.56 texels at a width of 256.
    offset.x += (entry.x - mean.x) * m_fDisplacement;
    offset.y += (entry.y - mean.y) * m_fDisplacement;
    return offset;
}

// Binds and clears the output, then adds the taps in groups as large as the device allows. Both
// draw helpers depend on the additive blending set here. The output stays bound on return, as Blur
// restores the caller's targets once, after the last pass.
HRESULT CRandomBlur::BlurPass(IDirect3DTexture9* pInput, IDirect3DTexture9* pOutput, int nPass)
{
    IDirect3DSurface9* pLevel0 = nullptr;
    HRESULT hr = pOutput->GetSurfaceLevel(0, &pLevel0);
    if (SUCCEEDED(hr))
        hr = m_pDevice->SetRenderTarget(0, pLevel0);
    ReleaseAndClear(pLevel0);
    // Direct3D 9 does not allow a depth surface smaller than the render target, and the blur's
    // target may be larger than the one bound now.
    if (SUCCEEDED(hr))
        hr = m_pDevice->SetDepthStencilSurface(nullptr);
    if (FAILED(hr))
    {
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
        return hr;
    }
    hr = m_pDevice->SetViewport(&m_TargetViewport);
    if (FAILED(hr))
    {
        // Drawing on would blur into whatever viewport was left: give up.
        D3DSURFACE_DESC desc = {};
        if (m_pSource)
            m_pSource->GetLevelDesc(0, &desc);
        LogPrintf(&g_Log, "ViewPort.W = %i, ViewPort.H = %i \n", static_cast<int>(m_TargetViewport.Width),
                  static_cast<int>(m_TargetViewport.Height));
        LogPrintf(&g_Log, " Texture.W = %i,  Texture.H = %i \n", static_cast<int>(desc.Width),
                  static_cast<int>(desc.Height));
        LOG_ERROR_AT_THIS_LINE();
        m_bValid = false;
        return hr;
    }

    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    // output merger: every draw adds
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

    const int n = m_nTaps;
    if (n > 0)
    {
        // Each tap has the same weight however the taps are split into draws: 4 taps give 0.25
        // each. The factor scales the brightness of every pass, so over several passes it
        // multiplies up.
        float fWeight = 1.0f / static_cast<float>(n);
        if (m_bModulate)
            fWeight *= m_fModulateFactor;
        int k = 0;
        while (k < n)
        {
            // With 10 taps and 8 stages this makes one draw of 8 and one of 2. With 9 taps a
            // single one is left, which RenderPass would refuse, so DrawSingleTap takes it.
            const int nLeft = n - k;
            if (nLeft < 2 || m_nTextureCount < 2)
            {
                DrawSingleTap(fWeight, GetTapOffset(nPass, k), pInput);
                ++k;
            }
            else
            {
                const int nCount = nLeft < m_nTextureCount ? nLeft : m_nTextureCount;
                RenderPass(k, nCount, nPass, pInput, fWeight);
                k += nCount;
            }
        }
    }

    pCache->PopStates();
    return S_OK;
}

// Shifts the texture coordinates rather than the quad, so the whole target stays covered. A
// coordinate of -0.1 is mirrored and reads what 0.1 would.
void CRandomBlur::DrawSingleTap(float fWeight, const Offset& offset, IDirect3DTexture9* pInput)
{
    const float right = static_cast<float>(m_TargetRect.right);
    const float bottom = static_cast<float>(m_TargetRect.bottom);
    const float positions[6][2] = {{0, 0}, {right, 0}, {right, bottom}, {0, 0}, {right, bottom}, {0, bottom}};
    SingleTapVertex vertices[6];
    for (int i = 0; i < 6; ++i)
        vertices[i] = SingleTapVertex{positions[i][0], positions[i][1], 0.0f, 1.0f, offset.x + kCorners[i][0],
                                      offset.y + kCorners[i][1]};

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    // sampler
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    pCache->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
    // texture stages: the texture times the weight
    const BYTE weight = UnitToByte(fWeight);
    pCache->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    m_pDevice->SetTexture(0, pInput);
    pCache->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(255, weight, weight, weight));
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    pCache->SetTextureStageState(0, D3DTSS_COLOROP,
                                 std::fabs(1.0f - fWeight) < 0.00001f ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    // A disabled colour operation ends the chain, so whatever is set on higher stages has no
    // effect.
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // fog and depth
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    pCache->SetRenderState(D3DRS_DEPTHBIAS, 0);
    // input and shaders
    m_pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
    m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices, sizeof(SingleTapVertex));
    m_pDevice->SetTexture(0, nullptr);
    pCache->PopStates();
}

// Sums nCount taps in one draw, each stage sampling the same input through its own coordinate set.
// With weight 0.25 and taps of 0.8 and 0.4, stage 0 gives 0.2 and stage 1 gives 0.2 + 0.25 * 0.4 =
// 0.3, which blending then adds to the target.
HRESULT CRandomBlur::RenderPass(int nFirstTap, int nCount, int nPass, IDirect3DTexture9* pInput, float fWeight)
{
    if (nCount < 2 || nCount > m_nTextureCount || nCount > kMaxTextureStages)
        return E_FAIL;

    // The stride follows m_nTextureCount, not nCount, because the FVF set below declares that many
    // coordinate sets. Pairs beyond nCount may hold old values; the chain is cut off before a
    // stage could use them.
    const int nFloats = 4 + 2 * m_nTextureCount;
    const float right = static_cast<float>(m_TargetRect.right);
    const float bottom = static_cast<float>(m_TargetRect.bottom);
    const float positions[6][2] = {{0, 0}, {right, 0}, {right, bottom}, {0, 0}, {right, bottom}, {0, bottom}};
    Offset offsets[kMaxTextureStages];
    for (int j = 0; j < nCount; ++j)
        offsets[j] = GetTapOffset(nPass, nFirstTap + j);
    for (int i = 0; i < 6; ++i)
    {
        float* pVertex = &m_Vertices[static_cast<size_t>(i * nFloats)];
        pVertex[0] = positions[i][0];
        pVertex[1] = positions[i][1];
        pVertex[2] = 0.0f;
        pVertex[3] = 1.0f;
        for (int j = 0; j < nCount; ++j)
        {
            pVertex[4 + 2 * j] = kCorners[i][0] + offsets[j].x;
            pVertex[5 + 2 * j] = kCorners[i][1] + offsets[j].y;
        }
    }

    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    // fog and depth
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    pCache->SetRenderState(D3DRS_DEPTHBIAS, 0);
    // texture stages: stage 0 weights its tap, each further stage adds its
    // tap times the current alpha, which is the weight
    const BYTE weight = UnitToByte(fWeight);
    // Alpha carries the weight too, unlike in DrawSingleTap, because MODULATEALPHA_ADDCOLOR
    // multiplies the texture by the current alpha.
    pCache->SetRenderState(D3DRS_TEXTUREFACTOR, D3DCOLOR_ARGB(weight, weight, weight, weight));
    pCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pCache->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_TFACTOR);
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    pCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    for (int stage = 0; stage < nCount; ++stage)
    {
        if (stage > 0)
        {
            pCache->SetTextureStageState(stage, D3DTSS_COLORARG1, D3DTA_CURRENT);
            pCache->SetTextureStageState(stage, D3DTSS_COLORARG2, D3DTA_TEXTURE);
            pCache->SetTextureStageState(stage, D3DTSS_COLOROP, D3DTOP_MODULATEALPHA_ADDCOLOR);
            pCache->SetTextureStageState(stage, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
            pCache->SetTextureStageState(stage, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        }
        pCache->SetSamplerState(stage, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
        pCache->SetSamplerState(stage, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
        pCache->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, static_cast<DWORD>(stage));
        m_pDevice->SetTexture(stage, pInput);
    }
    if (nCount < kMaxTextureStages)
    {
        pCache->SetTextureStageState(nCount, D3DTSS_COLOROP, D3DTOP_DISABLE);
        pCache->SetTextureStageState(nCount, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    }
    // input and shaders
    m_pDevice->SetFVF(GetTextureFVF(m_nTextureCount));
    m_pDevice->SetVertexShader(nullptr);
    m_pDevice->SetPixelShader(nullptr);
    const HRESULT hr = m_pDevice->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, m_Vertices.data(),
                                                  static_cast<UINT>(nFloats * sizeof(float)));
    // The input is the other target, which the next pass renders into: no
    // stage may keep it.
    for (int stage = 0; stage < nCount; ++stage)
        m_pDevice->SetTexture(stage, nullptr);
    pCache->PopStates();
    return hr;
}
