// Whether the sun is hidden: an occlusion query on the sun's screen point,
// read a frame late (LensFlareSunQuery), and the fade that follows it.
#include "Scenery/LensFlaresSystem.h"

#include "Graphics/DeviceStateCache.h"

bool LensFlaresSystem::ReadQueryResult(IDirect3DQuery9* pQuery, DWORD dwWaitMs, DWORD& dwPixels)
{
    const DWORD dwStart = GetTickCount();
    for (;;)
    {
        DWORD dwResult = 0;
        const HRESULT hr = pQuery->GetData(&dwResult, sizeof(dwResult), D3DGETDATA_FLUSH);
        if (hr == S_OK)
        {
            dwPixels = dwResult;
            return true;
        }
        if (FAILED(hr))
        {
            // A lost device or a broken query: nothing was counted.
            dwPixels = 0;
            return true;
        }
        if (GetTickCount() - dwStart >= dwWaitMs)
            return false;
        Sleep(0);
    }
}

void LensFlaresSystem::DrawSunPoint(const ScreenVertex& sun)
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    pCache->PushStates();
    m_pDevice->SetFVF(ScreenVertex::kFVF);
    m_pDevice->SetVertexShader(nullptr);
    pCache->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    pCache->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pCache->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pCache->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    // The point leaves the picture as it is: it is only counted.
    pCache->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pCache->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ZERO);
    pCache->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
    m_pDevice->SetTexture(0, nullptr);
    m_pDevice->SetTexture(1, nullptr);
    m_pDevice->SetPixelShader(nullptr);
    pCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pDevice->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &sun, sizeof(ScreenVertex));
    pCache->PopStates();
}

float LensFlaresSystem::GetSunVisibility(const ScreenVertex& sun)
{
    bool bVisible = false;
    if (m_bDepthTestOnly)
    {
        // Without queries only the sun's direction counts; scenery in front is
        // left to the flares' own depth test.
        D3DVIEWPORT9 viewport;
        bVisible = sun.rhw > 0.0f && SUCCEEDED(m_pDevice->GetViewport(&viewport)) && sun.x >= viewport.X &&
                   sun.y >= viewport.Y && sun.x < viewport.X + viewport.Width &&
                   sun.y < viewport.Y + viewport.Height;
    }
    else
    {
        IDirect3DDevice9* pDevice = m_pDevice;
        const auto fnCreate = [pDevice]() -> IDirect3DQuery9* {
            IDirect3DQuery9* pQuery = nullptr;
            if (FAILED(pDevice->CreateQuery(D3DQUERYTYPE_OCCLUSION, &pQuery)))
                return nullptr;
            return pQuery;
        };
        if (!m_SunQuery.Step(fnCreate, [this, &sun] { DrawSunPoint(sun); }, bVisible))
            return 0.0f;
        // A sun behind the eye projects to a mirrored place that may well be
        // counted: it is never seen.
        bVisible = bVisible && sun.rhw > 0.0f;
    }
    return m_Fade.Update(bVisible);
}
