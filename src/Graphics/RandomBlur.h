// Blur by summing shifted copies: every pass adds many copies of its input,
// each moved by a small normally distributed offset from one process-wide
// table, into one of two render targets of the blur's own, and the passes
// ping-pong between the two. Where the device samples several textures at
// once, one draw sums up to that many copies through the fixed-function
// texture stages (no shaders: every device runs it); elsewhere each copy is
// one draw. The glow post effect sets passes, taps and displacement every
// frame and asks for the blurred texture.
#pragma once

#include <memory>
#include <vector>

#include <d3d9.h>

class CManagedTexture;

class CRandomBlur
{
public:
    struct Offset
    {
        float x, y;
    };

    // The mapping from one "total blur" number to passes, taps and
    // displacement reads these; every construction writes them.
    struct Presets
    {
        float fThreshold;
        int nFullPasses;
        int nFullTaps;
        float fDisplacementPerLevel;
    };

    enum
    {
        kOffsetTableSize = 10000,
        kMaxTextureStages = 8,
    };

    // The blur's target is the source's size and format, unless both size
    // overrides are non-zero: then it is |nOverrideHeight| x
    // |nOverrideWidth| pixels. The last two arguments are accepted for old
    // callers and not used.
    CRandomBlur(IDirect3DDevice9* pDevice, IDirect3DTexture9* pSource, int nOverrideHeight, int nOverrideWidth,
                int nUnused1 = 0, int nUnused2 = 0);
    ~CRandomBlur();

    CRandomBlur(const CRandomBlur&) = delete;
    CRandomBlur& operator=(const CRandomBlur&) = delete;

    // The texture holding the result (one of the two targets), the source
    // itself when there is nothing to blur, none when the blur is invalid.
    // Draws, so it must run inside the device's BeginScene/EndScene; render
    // target 0, the depth surface and the viewport are left as found.
    IDirect3DTexture9* Blur();

    // XYZRHW with one coordinate set per texture for 0 to 8 textures; any
    // other count is logged and gives XYZRHW alone.
    static DWORD GetTextureFVF(int nTextureCount);

    static const std::vector<Offset>& GetOffsetTable();
    static const Presets& GetPresets();

    // Where tap k of pass p samples, relative to the pixel: the pass's
    // table entries centred on their mean, times the displacement, plus
    // half a texel.
    Offset GetTapOffset(int nPass, int nTap) const;

    bool IsValid() const { return m_bValid; }
    int GetTextureCount() const { return m_nTextureCount; }
    UINT GetTargetWidth() const { return static_cast<UINT>(m_TargetRect.right); }
    UINT GetTargetHeight() const { return static_cast<UINT>(m_TargetRect.bottom); }

private:
    void SaveTargets();
    HRESULT RestoreTargets();
    // The target's texture, created when missing.
    IDirect3DTexture9* TargetTexture(int nIndex);
    HRESULT BlurPass(IDirect3DTexture9* pInput, IDirect3DTexture9* pOutput, int nPass);
    Offset PassMean(int nPass) const;
    void DrawSingleTap(float fWeight, const Offset& offset, IDirect3DTexture9* pInput);
    HRESULT RenderPass(int nFirstTap, int nCount, int nPass, IDirect3DTexture9* pInput, float fWeight);
    static void BuildOffsetTable();

public:
    // Written by the user before each Blur.
    int m_nPasses;
    int m_nTaps;
    float m_fDisplacement;
    IDirect3DTexture9* m_pSource; // not owned
    // When the flag is set every draw's weight is multiplied by the factor.
    bool m_bModulate;
    float m_fModulateFactor;

private:
    RECT m_TargetRect;
    bool m_bValid;
    IDirect3DDevice9* m_pDevice;
    std::unique_ptr<CManagedTexture> m_pTargets[2];
    IDirect3DSurface9* m_pSavedRenderTarget;
    IDirect3DSurface9* m_pSavedDepthSurface;
    D3DVIEWPORT9 m_SavedViewport;
    D3DVIEWPORT9 m_TargetViewport;
    int m_nTextureCount;
    // Six vertices of x, y, z, rhw and one u, v pair per texture stage, for
    // the draws that sum several taps.
    std::vector<float> m_Vertices;
};
