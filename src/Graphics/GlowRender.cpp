// One frame of the glow: the sources into the glow's target through a
// projection zoomed onto their screen rectangle, the blur, and the blurred
// picture added back over that rectangle. The target's alpha is not written,
// so the blur's additive passes and the final add see opaque texels.
#include "Graphics/Glow.h"

#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/GlowSource.h"

void Glow::DrawSources(IDirect3DDevice9* pDevice)
{
    for (GlowSource* pObject : m_GlowObjects)
    {
        if (!pObject)
            continue;
        // Hidden sources glow too: force them and their geometry children
        // visible for the draw. The children end with the parent's flag.
        const bool bWasVisible = pObject->IsVisible();
        pObject->SetVisibleFlag(true);
        const int nChildren = pObject->GetChildCount();
        for (int i = 0; i < nChildren; ++i)
            if (GlowSource* pChild = pObject->GetGeomChild(i))
                pChild->SetVisible(true, true);
        const int nParts = pObject->GetPartCount();
        for (int i = 0; i < nParts; ++i)
            pObject->Render(pDevice, i);
        pObject->SetVisibleFlag(bWasVisible);
        for (int i = 0; i < nChildren; ++i)
            if (GlowSource* pChild = pObject->GetGeomChild(i))
                pChild->SetVisible(bWasVisible, true);
    }
}

void Glow::Render()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    IDirect3DDevice9* pDevice = pCache->GetDevice();
    if (!pDevice)
        return;
    D3DPERF_BeginEvent(0, L"Glow_render");
    D3DVIEWPORT9 viewport = {};
    pDevice->GetViewport(&viewport);

    Rect rect;
    const bool bOnScreen =
        ComputeRect(static_cast<float>(viewport.Width), static_cast<float>(viewport.Height), rect);

    if (bOnScreen && m_RenderTarget.IsReady() && SUCCEEDED(m_RenderTarget.BeginScene(false)))
    {
        // Zoom: the rectangle's top-left corner lands at the target's
        // top-left corner and its bottom-right at the target's bottom-right.
        const D3DXMATRIX projection = pCache->GetTransform(D3DTS_PROJECTION);
        D3DXMATRIX scaling, translation;
        D3DXMatrixScaling(&scaling, 1.0f / (rect.fRight - rect.fLeft), 1.0f / (rect.fBottom - rect.fTop), 1.0f);
        D3DXMatrixTranslation(&translation, 1.0f - rect.fLeft - rect.fRight, rect.fBottom + rect.fTop - 1.0f, 0.0f);
        m_TargetTransform = translation * scaling;
        const D3DXMATRIX zoomed = projection * m_TargetTransform;
        pCache->SetTransform(D3DTS_PROJECTION, &zoomed);

        pCache->PushStates();
        // Clear only what the target has: a depth or stencil clear without
        // such a surface fails and would leave the last frame's picture.
        DWORD dwClear = D3DCLEAR_TARGET;
        if (m_RenderTarget.GetDepthSurface())
            dwClear |= D3DCLEAR_ZBUFFER;
        if (m_RenderTarget.GetDepthSurface() && m_RenderTarget.HasStencil())
            dwClear |= D3DCLEAR_STENCIL;
        pDevice->Clear(0, nullptr, dwClear, 0, 1.0f, 0);

        // output merger: blend by alpha, keep the target's alpha
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        pCache->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        pCache->SetRenderState(D3DRS_COLORWRITEENABLE,
                               D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);

        DrawSources(pDevice);
        for (const std::function<void()>& fnCallback : m_Callbacks)
            fnCallback();

        m_RenderTarget.EndScene();
        pCache->SetTransform(D3DTS_PROJECTION, &projection);

        m_pBlurredTexture = nullptr;
        if (!m_RenderTarget.GetTexture())
            m_RenderTarget.CreateTexture();
        if (m_pBlur)
        {
            const BlurSettings settings = ComputeBlurSettings();
            m_pBlur->m_nPasses = settings.nPasses;
            m_pBlur->m_nTaps = settings.nTaps;
            m_pBlur->m_fDisplacement = settings.fDisplacement;
            m_pBlur->m_pSource = m_RenderTarget.GetTexture();
            m_pBlurredTexture = m_pBlur->Blur();
        }

        // output merger: add onto the frame
        pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        const float fWidth = static_cast<float>(viewport.Width);
        const float fHeight = static_cast<float>(viewport.Height);
        const RECT screenRect = {static_cast<LONG>(fWidth * rect.fLeft + viewport.X),
                                 static_cast<LONG>(fHeight * rect.fTop + viewport.Y),
                                 static_cast<LONG>(fWidth * rect.fRight + viewport.X),
                                 static_cast<LONG>(fHeight * rect.fBottom + viewport.Y)};
        if (m_bDrawSource && m_RenderTarget.GetTexture())
            DXUtil::DrawQuad(pDevice, screenRect, m_RenderTarget.GetTexture(), 255, D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                             true, 0xFFFFFFFF);
        if (m_pBlurredTexture)
            for (int i = 0; i < m_nNumAdds; ++i)
                DXUtil::DrawQuad(pDevice, screenRect, m_pBlurredTexture, 255, D3DBLEND_SRCALPHA, D3DBLEND_ONE, true,
                                 0xFFFFFFFF);
        pCache->PopStates();
    }

    pDevice->SetViewport(&viewport);
    D3DPERF_EndEvent();
}
