// The frame: clear, the product's scene, the 3D listener, then the overlays
// (tuning panel, frame rate, notices) in one text batch, the frame-rate
// statistics, a one-time video-memory report, and the wallpaper's watch of
// the desktop picture.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <algorithm>
#include <cstdio>

#include "D3DApplication/Screensaver/OnScreenNotices.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/TuningDrawParams.h"
#include "Graphics/TuningPanel.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const float kFrameRateTextX = 8.0f;
const float kFrameRateTextY = 8.0f;
// Bytes to units of 1024 * 1024: 52428800 bytes are logged as 50.0.
const double kBytesToMegabytes = 1.0 / 1048576.0;

// Render calls this once and keeps the result, so later changes of these tuning values do not
// reach the frame. GetValueRef's result is dereferenced directly, so each name used here must
// exist in the tuning control.
FrameTuning ReadFrameTuning(TuningControl& tuning)
{
    FrameTuning values;
    // Switches are stored as floats, so above 0.5 counts as on; the panel needs both.
    values.bPanelDrawn = *tuning.GetValueRef("Tuning.EnableDraw") > 0.5f && *tuning.GetValueRef("EnableControl") > 0.5f;
    values.fShadowShiftX = *tuning.GetValueRef("NamesTextShadowShiftX");
    values.fShadowShiftY = *tuning.GetValueRef("NamesTextShadowShiftY");
    values.logoColour = D3DXCOLOR(D3DCOLOR_ARGB(0xFF, static_cast<int>(*tuning.GetValueRef("LogoColorR")) & 0xFF,
                                                static_cast<int>(*tuning.GetValueRef("LogoColorG")) & 0xFF,
                                                static_cast<int>(*tuning.GetValueRef("LogoColorB")) & 0xFF));
    return values;
}
} // namespace

// Returns S_OK even when BeginScene fails. That frame then has no drawing and no statistics, but
// the first-frame report and the wallpaper check still run.
HRESULT CScreensaverApp::Render()
{
    if (m_Frame.bFirstFrame)
        m_fFPSStartTime = static_cast<float>(m_pApplicationTimer->GetTime());
    if (!m_Frame.bTuningRead)
    {
        m_Frame.bTuningRead = true;
        m_Frame.tuning = ReadFrameTuning(m_Tuning);
    }

    if (SUCCEEDED(m_pd3dDevice->BeginScene()))
    {
        const DWORD dwAllChannels = D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE |
                                    D3DCOLORWRITEENABLE_ALPHA;
        m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, dwAllChannels);
        DWORD dwClear = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER;
        // Asking Clear for the stencil without a stencil buffer makes the whole call fail, so the
        // flag depends on the configured bits.
        if (m_dwMinStencilBits > 0)
            dwClear |= D3DCLEAR_STENCIL;
        m_pd3dDevice->Clear(0, nullptr, dwClear, m_BackgroundColor, 1.0f, 0);
        // After the clear, alpha is masked out, so scene and overlays keep the alpha of
        // m_BackgroundColor.
        m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, dwAllChannels & ~D3DCOLORWRITEENABLE_ALPHA);
        m_bInputArmed = true;

        UpdateScene();
        // Comes after UpdateScene so that the listener takes the camera as this frame's update
        // left it.
        if (m_bSoundsReady)
            UpdateSoundListener();
        // The loading screen shares the batch and leaves its text in it.
        m_TextBatch.Clear();
        if (m_Frame.tuning.bPanelDrawn)
            DrawTuningPanel();
        if (m_nShowFPS)
            AddFrameRateText();

        OnScreenNotices& notices = GetOnScreenNotices();
        // The tuning holds the shift in unscaled units; the notices need pixels, so it is scaled
        // before they are added to the batch.
        notices.m_fShadowOffsetX = m_Frame.tuning.fShadowShiftX * m_fScreenScaleX;
        notices.m_fShadowOffsetY = m_Frame.tuning.fShadowShiftY * m_fScreenScaleY;
        DrawOnScreenNotices(m_TextBatch);

        m_TextBatch.Draw();
        // Emptied after drawing, so that the next user of the shared batch does not draw this
        // frame's text again.
        m_TextBatch.Clear();
        m_pd3dDevice->EndScene();

        ++m_nFrameCount;
        // Rates of 1 or less stay out of the statistics.
        if (m_fFPS > 1.0f)
        {
            if (m_Frame.bFirstRatedFrame)
            {
                m_Frame.bFirstRatedFrame = false;
                // Both extremes start from the first counted rate, so no initial value can remain
                // as a false minimum or maximum. Rates of 60, 45 and 75 end as 45 and 75.
                m_fLowestFPS = m_fHighestFPS = m_fFPS;
            }
            m_fLowestFPS = std::min(m_fLowestFPS, m_fFPS);
            m_fHighestFPS = std::max(m_fHighestFPS, m_fFPS);
        }
    }

    if (m_Frame.bFirstFrame)
    {
        m_Frame.bFirstFrame = false;
        FinishFirstFrame();
    }

    // The order matters: the desktop check runs on each wallpaper frame, paused or not. With
    // m_bActive tested first, it would be skipped during a pause.
    if (m_bWallpaperMode && CheckDesktopWallpaperChange() && m_bActive)
    {
        StopWallpaper();
        ShowTrayNotification(PlayerTexts::kWallpaperStopped, 3.0f);
    }
    return S_OK;
}

// Unlike the values kept in m_Frame.tuning, the panel's parameters are read again for each frame.
void CScreensaverApp::DrawTuningPanel()
{
    m_pd3dDevice->SetPixelShader(nullptr);
    const TuningDrawParams params = ReadTuningDrawParams(m_Tuning, m_fTextScale);
    GetTuningPanel().Draw(m_TextBatch, params);
}

void CScreensaverApp::AddFrameRateText()
{
    char strText[32];
    std::snprintf(strText, sizeof(strText), "FPS: %4.1f", m_fFPS);
    const float x = kFrameRateTextX * m_fScreenScaleX;
    const float y = kFrameRateTextY * m_fScreenScaleY;
    m_TextBatch.AddText(strText, x, y, D3DXCOLOR(0.0f, 0.0f, 0.0f, 1.0f), m_fTextScale);
    // The black text queued first is the shadow, and the coloured text goes over it, moved by
    // minus the shift. With a shift of 1 and a scale of 2, black stands at 16, 16 and colour at
    // 14, 14.
    m_TextBatch.AddText(strText, x - m_Frame.tuning.fShadowShiftX * m_fScreenScaleX,
                        y - m_Frame.tuning.fShadowShiftY * m_fScreenScaleY, m_Frame.tuning.logoColour, m_fTextScale);
}

// Runs once, after the first frame's drawing, so the counters include what that frame created. The
// state cache instance must exist by then.
void CScreensaverApp::FinishFirstFrame()
{
    const CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    LogPrintf(&g_Log, "Total video memory used: %.1f\n", pCache->m_dwTotalVideoMemory * kBytesToMegabytes);
    LogPrintf(&g_Log, " vertex buffers: %.1f\n", pCache->m_dwVertexBufferMemory * kBytesToMegabytes);
    LogPrintf(&g_Log, " index buffers: %.1f\n", pCache->m_dwIndexBufferMemory * kBytesToMegabytes);
    LogPrintf(&g_Log, " created textures: %.1f\n", pCache->m_dwCreatedTextureMemory * kBytesToMegabytes);
    LogPrintf(&g_Log, " loaded textures: %.1f\n", pCache->m_dwLoadedTextureMemory * kBytesToMegabytes);
}
