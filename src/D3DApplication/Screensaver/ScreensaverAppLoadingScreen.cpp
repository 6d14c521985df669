// The loading screen shown while the scene loads (a centred picture, the
// percentage, the key help and a progress bar, laid out on a virtual
// 800 x 600 screen over the window), and the key help as a list or as
// fading notices.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cmath>
#include <string>

#include <mmsystem.h>

#include "D3DApplication/Screensaver/LoadingScreenText.h"
#include "D3DApplication/Screensaver/OnScreenNotices.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "Graphics/DXUtil.h"
#include "Graphics/DeviceStateCache.h"
#include "Graphics/RenderToTexture.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
// RCDATA of the program: the loading picture, a JPEG made for 1920 x 1080.
const UINT kLoadingPictureResource = 104;
const float kPictureReferenceWidth = 1920.0f;
const float kPictureReferenceHeight = 1080.0f;
// The picture never reaches below this line of the 600-line layout: the
// text and the bar stand under it.
const float kLowestPictureBottom = 450.0f;
// Positions below are given in 800 x 600 units and multiplied by the two factors of
// GetLoadingScreenFactors, so the layout stretches with the window.
const float kLoadingScreenWidth = 800.0f;
const float kLoadingScreenHeight = 600.0f;
// Below 100 % at least this long passes between two redraws, so frequent progress calls cost at
// most about 20 frames a second.
const float kRedrawSeconds = 0.05f;
// A percentage is at most 100, so this value differs from the first one computed and lets that one
// be drawn.
const BYTE kNothingDrawnYet = 255;

const float kLoadingTextX = 400.0f;
const float kLoadingTextY = 470.0f;
const D3DXCOLOR kLoadingTextColour(107.0f / 255.0f, 35.0f / 255.0f, 35.0f / 255.0f, 1.0f);
const float kLoadingTextScale = 1.5f;

const D3DCOLOR kHelpColour = 0xff2e5e93;
// Help positions are scaled by m_fScreenScaleX and m_fScreenScaleY, not by the 800 x 600 factors,
// which is why 645 may exceed 600 here.
const DWORD kHelpX = 37;
const DWORD kHelpY = 645;
const DWORD kHelpLineHeight = 15;

const D3DCOLOR kBarFrameColour = 0xff0b2a49;
const D3DCOLOR kBarFillColour = 0xfff21906;
// The bar is centred on the layout: 330 + 140 / 2 = 400, the same x as the text.
const float kBarLeft = 330.0f;
const float kBarWidth = 140.0f;
const float kBarTop = 499.0f;
const float kBarHeightOfBackBuffer = 0.002f;

// Key help as notices: where the list starts and how long it stays.
const float kKeyHelpX = 37.0f;
const float kKeyHelpY = 100.0f;
const float kKeyHelpLabelGap = 20.0f;
const float kKeyHelpLineHeight = 15.0f;
const float kKeyHelpSeconds = 7.0f;
// Each further line starts 0.1 s later and lasts 0.25 s less, so start plus duration shrinks from
// 7.0 to 6.85, 6.7 and so on, and the later lines go first. The duration would reach 0 at the 29th
// line.
const float kKeyHelpLineDelay = 0.1f;
const float kKeyHelpLineShortening = 0.25f;

// The field order and size must match the FVF set in DrawLoadingScreen, because sizeof(BarVertex)
// is passed as the stride. Positions are already in pixels and pass no transform.
struct BarVertex // XYZRHW | DIFFUSE
{
    float x, y, z, rhw;
    D3DCOLOR colour;
};

// Draws a filled rectangle with whatever states are current: the caller must have set the FVF,
// turned off textures and shaders, and chosen the diffuse colour as output.
void DrawBar(IDirect3DDevice9* pDevice, float left, float top, float right, float bottom, D3DCOLOR colour)
{
    const BarVertex vertices[4] = {
        {left, top, 0.0f, 1.0f, colour},
        {right, top, 0.0f, 1.0f, colour},
        {right, bottom, 0.0f, 1.0f, colour},
        {left, bottom, 0.0f, 1.0f, colour},
    };
    // Both triangles share the diagonal from corner 0 to corner 2 and run clockwise on the screen,
    // which Direct3D 9 takes as front-facing under its default culling.
    const WORD indices[6] = {0, 1, 2, 0, 2, 3};
    // Direct3D reads both arrays during the call, so they can live on the stack. Afterwards stream
    // 0 and the index buffer are unset on the device, and later indexed drawing has to bind its
    // own.
    pDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, indices, D3DFMT_INDEX16, vertices,
                                    sizeof(BarVertex));
}

D3DXCOLOR ColourOf(D3DCOLOR colour)
{
    return D3DXCOLOR(colour);
}

} // namespace

LoadingScreenState::LoadingScreenState()
    : lastPercent(kNothingDrawnYet), bDrawnOnce(false), dLastDrawTime(0.0), pPicture(nullptr), pictureRect(),
      bPictureLookedFor(false), fLowestBottom(0.0f)
{
}

// Can be called repeatedly, as a null picture ends it at once. bPictureLookedFor stays true, so a
// released picture is not loaded again.
void LoadingScreenState::ReleasePicture()
{
    if (pPicture == nullptr)
        return;
    // The picture may be the shared logo texture itself. The global pointer is cleared before the
    // release so that it does not keep pointing at a texture given up here.
    if (pPicture == g_pLogoTexture)
        g_pLogoTexture = nullptr;
    pPicture->Release();
    pPicture = nullptr;
}

// bNeverShown lets the first press of the help key through, although the new clock then still
// reads less than kKeyHelpSeconds.
KeyHelpState::KeyHelpState() : bNeverShown(true), fLastStartOffset(0.0f), fLastDuration(kKeyHelpSeconds) {}
KeyHelpState::~KeyHelpState() = default;

// Divides the window's outer size by 800 x 600; a window of 1920 x 1080 gives 2.4 and 1.8.
void CScreensaverApp::GetLoadingScreenFactors(float& fHorizontal, float& fVertical) const
{
    RECT rcWindow = {};
    GetWindowRect(m_hWnd, &rcWindow);
    fHorizontal = static_cast<float>(rcWindow.right - rcWindow.left) / kLoadingScreenWidth;
    fVertical = static_cast<float>(rcWindow.bottom - rcWindow.top) / kLoadingScreenHeight;
}

// Adds dwUnits to the progress and redraws when a new percentage is due. The 100 % frame goes into
// the splash target if that is ready, and otherwise to the desktop or the monitors like the frames
// before it.
void CScreensaverApp::DrawLoadingScreen(DWORD dwUnits)
{
    HRESULT hr = m_pd3dDevice->TestCooperativeLevel();
    if (hr == D3DERR_DEVICENOTRESET)
    {
        LogPrintf(&g_Log, "DrawLoadingScreen: RestoreDeviceObjects\n");
        RestoreDeviceObjects();
    }
    else if (FAILED(hr))
    {
        // A device that is still lost can be neither drawn to nor reset yet. The call ends before
        // dwUnits is added to the progress.
        LogPrintf(&g_Log, "DrawLoadingScreen FAILED: %s\n", GetErrorName(hr));
        return;
    }

    float fHorizontal = 0.0f;
    float fVertical = 0.0f;
    GetLoadingScreenFactors(fHorizontal, fVertical);

    m_dwLoadingProgress += dwUnits;
    // Past the total (or with no total yet) the screen shows 100 % once;
    // after that, the picture goes.
    BYTE percent = 100;
    // Progress equal to the total is not past it: that call takes the other branch and computes
    // 100 itself.
    if (m_dwLoadingTotal == 0 || m_dwLoadingProgress > m_dwLoadingTotal)
    {
        if (m_LoadingScreen.lastPercent >= 100)
        {
            m_LoadingScreen.ReleasePicture();
            return;
        }
    }
    else
    {
        // The cast cuts the fraction off, so 199 of 200 units show 99 and not 100.
        percent = static_cast<BYTE>(static_cast<float>(m_dwLoadingProgress) / static_cast<float>(m_dwLoadingTotal) *
                                    100.0f);
    }

    const double dNow = timeGetTime() / 1000.0;
    if (!m_LoadingScreen.bDrawnOnce)
    {
        m_LoadingScreen.bDrawnOnce = true;
        // Dating the last draw one second back makes the first call pass the kRedrawSeconds test.
        m_LoadingScreen.dLastDrawTime = dNow - 1.0;
    }
    // Below 100 both conditions must hold. After 30 % drawn at 1.00 s, 31 % at 1.03 s is skipped
    // and 32 % at 1.06 s is drawn. 100 % is exempt, so the final state is not lost to the time
    // limit.
    const bool bDue = percent == 100 || (dNow - m_LoadingScreen.dLastDrawTime > kRedrawSeconds &&
                                         percent != m_LoadingScreen.lastPercent);
    if (!bDue)
        return;
    m_LoadingScreen.dLastDrawTime = dNow;

    const bool bIntoSplash = percent == 100 && m_pSplashTarget != nullptr && m_pSplashTarget->IsReady();
    // The target has to be begun before the Clear below, so that clearing and drawing both land in
    // it.
    if (bIntoSplash)
        m_pSplashTarget->BeginScene(false);
    m_LoadingScreen.lastPercent = percent;

    const float fBackBufferWidth = static_cast<float>(m_d3dsdBackBuffer.Width);
    const float fBackBufferHeight = static_cast<float>(m_d3dsdBackBuffer.Height);
    if (!m_LoadingScreen.bPictureLookedFor)
    {
        // Set before the attempt, so that a failed load is not repeated at each redraw; the screen
        // then simply has no picture.
        m_LoadingScreen.bPictureLookedFor = true;
        D3DXIMAGE_INFO info = {};
        // The logo texture comes first and the program's own resource is the fallback. On success
        // pPicture is the same pointer as g_pLogoTexture, which ReleasePicture takes into account.
        if (SUCCEEDED(m_pStateCache->CreateLogoTexture(&info)))
            m_LoadingScreen.pPicture = g_pLogoTexture;
        else if (FAILED(m_pStateCache->CreateTextureFromResource(kLoadingPictureResource, &info,
                                                                 &m_LoadingScreen.pPicture)))
            m_LoadingScreen.pPicture = nullptr;
        if (m_LoadingScreen.pPicture != nullptr)
        {
            // A landscape monitor scales the picture by height and a portrait or square one by
            // width; one factor serves both sides, so the proportions stay.
            const float fScale = m_fMonitorAspectRatio > 1.0f ? fBackBufferHeight / kPictureReferenceHeight
                                                              : fBackBufferWidth / kPictureReferenceWidth;
            const LONG w = static_cast<LONG>(static_cast<float>(info.Width) * fScale);
            const LONG h = static_cast<LONG>(static_cast<float>(info.Height) * fScale);
            RECT& rect = m_LoadingScreen.pictureRect;
            // Centres the picture. On a 1920 x 1080 back buffer a 960 x 800 picture gets left 480,
            // right 1440, top 140 and bottom 940.
            rect.left = static_cast<LONG>((fBackBufferWidth - static_cast<float>(w)) * 0.5f);
            rect.right = rect.left + w;
            rect.top = static_cast<LONG>((fBackBufferHeight - static_cast<float>(h)) * 0.5f);
            rect.bottom = rect.top + h;
            m_LoadingScreen.fLowestBottom = kLowestPictureBottom * fVertical;
            if (static_cast<float>(rect.bottom) > m_LoadingScreen.fLowestBottom)
            {
                // Moves the picture up without squeezing it. With a window 1080 high the limit is
                // 450 * 1.8 = 810, so a bottom of 940 becomes 810 and the top goes from 140 to 10.
                // A picture taller than the limit gets a negative top and loses its upper edge.
                rect.bottom = static_cast<LONG>(m_LoadingScreen.fLowestBottom);
                rect.top = rect.bottom - h;
            }
        }
    }

    // Clear with alpha written too, so that the splash copy is opaque.
    m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN |
                                                              D3DCOLORWRITEENABLE_BLUE | D3DCOLORWRITEENABLE_ALPHA);
    m_pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, D3DCOLOR_ARGB(0xFF, 0, 0, 0), 1.0f, 0);
    // Alpha writing goes off again so that the drawing below leaves the cleared alpha of 0xFF
    // alone.
    m_pStateCache->SetRenderState(D3DRS_COLORWRITEENABLE,
                                  D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);
    m_pd3dDevice->BeginScene();

    if (m_LoadingScreen.pPicture != nullptr)
        DXUtil::DrawSprite(m_pd3dDevice, m_LoadingScreen.pictureRect, m_LoadingScreen.pPicture, 0xFF, false, true);

    // The texts are only collected here and in DrawHelp; they reach the screen with
    // m_TextBatch.Draw(), after the bars.
    m_TextBatch.Clear();
    const std::string text = FormatLoadingText(TranslateText(PlayerTexts::kLoading), percent);
    m_TextBatch.AddTextAligned(text, kLoadingTextX * fHorizontal, kLoadingTextY * fVertical, 0.5f, 0.5f,
                               kLoadingTextColour, m_fTextScale * kLoadingTextScale);
    if (!m_bWallpaperMode)
        DrawHelp(kHelpColour, kHelpX, kHelpY, kHelpLineHeight);

    // Paired with PopStates at the end of the method. A return added in between would leave the
    // saved states on the stack.
    m_pStateCache->PushStates();
    // input
    m_pd3dDevice->SetTexture(0, nullptr);
    m_pd3dDevice->SetTexture(1, nullptr);
    // Must describe BarVertex exactly; the null vertex shader then selects the fixed-function path
    // for these vertices.
    m_pd3dDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    m_pd3dDevice->SetVertexShader(nullptr);
    // pixel shader: the vertex colour
    m_pd3dDevice->SetPixelShader(nullptr);
    // Stage 0 passes the vertex colour through unchanged, and the disabled stage 1 ends the chain.
    m_pStateCache->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    m_pStateCache->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    m_pStateCache->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    m_pStateCache->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    m_pStateCache->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    // output merger
    m_pStateCache->SetRenderState(D3DRS_ZENABLE, FALSE);
    // With depth test and blending off, the bars overwrite what is below them, so their drawing
    // order decides what is seen.
    m_pStateCache->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);

    const float fBarLeft = kBarLeft * fHorizontal;
    const float fBarTop = kBarTop * fVertical;
    const float fBarBottom = fBarTop + fBackBufferHeight * kBarHeightOfBackBuffer;
    DrawBar(m_pd3dDevice, fBarLeft, fBarTop, (kBarLeft + kBarWidth) * fHorizontal, fBarBottom, kBarFrameColour);
    // Drawn second, over the frame bar. With a window 1920 wide the frame spans 792 to 1128; at 25
    // % the fill ends at (330 + 35) * 2.4 = 876, and at 100 % it covers the frame completely.
    DrawBar(m_pd3dDevice, fBarLeft, fBarTop, (kBarLeft + percent / 100.0f * kBarWidth) * fHorizontal, fBarBottom,
            kBarFillColour);

    m_TextBatch.Draw();
    m_pd3dDevice->EndScene();

    if (bIntoSplash)
    {
        // The device's scene is closed before the target is ended. Nothing is presented on this
        // path.
        m_pSplashTarget->EndScene();
    }
    else if (m_bWallpaperMode && m_bDesktopTarget && PresentToDesktop())
    {
    }
    else
    {
        // Also reached in wallpaper mode when PresentToDesktop returns false, so the frame is
        // still presented.
        if (m_bMultiHead)
            PresentToAllMonitors();
        m_pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    m_pStateCache->PopStates();
}

// Queues the key list in m_TextBatch and draws nothing itself, so the caller must clear the batch
// before and draw it after.
void CScreensaverApp::DrawHelp(D3DCOLOR colour, DWORD x, DWORD y, DWORD dwLineHeight)
{
    const float f = GetTextScaleFactor(m_d3dsdBackBuffer.Width);
    const int x1 = static_cast<int>(static_cast<float>(x) * m_fScreenScaleX);
    const int x2 = static_cast<int>(kKeyHelpLabelGap * m_fScreenScaleX + static_cast<float>(x1));
    int lineY = static_cast<int>(static_cast<float>(y) * m_fScreenScaleY);
    // Positions and step are cut to whole pixels, which keeps the lines evenly spaced. With scales
    // and text factor of 1 the step is 15 + 2 = 17, so lines stand at 645, 662, 679.
    const int step = static_cast<int>(static_cast<float>(dwLineHeight) * m_fScreenScaleY + 2.0f * f);
    const D3DXCOLOR textColour = ColourOf(colour);
    for (const KeyBinding& binding : m_KeyBindings)
    {
        // A binding lacking either text is left out before lineY advances, so it leaves no gap.
        if (binding.label.empty() || binding.description.empty())
            continue;
        m_TextBatch.AddTextAligned(binding.label, static_cast<float>(x1), static_cast<float>(lineY), 0.0f, 1.0f,
                                   textColour, m_fTextScale);
        m_TextBatch.AddTextAligned(binding.description, static_cast<float>(x2), static_cast<float>(lineY), 0.0f,
                                   1.0f, textColour, m_fTextScale);
        lineY += step;
    }
}

// Gives the alpha of the first notice; 0 means either no notice at all or a first one that is
// fully transparent.
int CScreensaverApp::GetNoticeState()
{
    const OnScreenNotices& notices = GetOnScreenNotices();
    return notices.m_Notices.empty() ? 0 : notices.m_Notices.front().alpha;
}

// Shows the key help or, while it is fully visible, sends it into its fade-out. Presses during the
// fades are ignored.
void CScreensaverApp::ToggleKeyHelp()
{
    if (!m_KeyHelp.pClock)
        m_KeyHelp.pClock.reset(new CLocalTimer(1.0f, 0.0, GetGlobalTimer()));

    OnScreenNotices& notices = GetOnScreenNotices();
    const float t = static_cast<float>(m_KeyHelp.pClock->GetTime());
    if (!m_KeyHelp.bNeverShown && t <= kKeyHelpSeconds)
    {
        const float fadeIn = notices.m_fFadeInTime;
        const float fadeOut = notices.m_fFadeOutTime;
        // With ten lines the stored offset is 1.0 and the stored duration 4.5. If both fade times
        // are 0.5 s, the list counts as fully shown between 1.5 s and 5.0 s.
        const float shownFrom = fadeIn + m_KeyHelp.fLastStartOffset;
        const float shownUntil = m_KeyHelp.fLastDuration + m_KeyHelp.fLastStartOffset - fadeOut;
        if (!(shownFrom < t && t < shownUntil))
            return;
        // Fully shown: every line moves into its fade-out at once, and the
        // clock jumps so that the next press shows the list again.
        const float delta = m_KeyHelp.fLastDuration - (t - shownFrom) - fadeOut;
        // An earlier start makes a notice older by delta. With the numbers above and a press at 3
        // s, delta is 4.5 - 1.5 - 0.5 = 2.5. The shift applies to the whole notice list, whoever
        // added the entries.
        for (OnScreenNotice& notice : notices.m_Notices)
            notice.start -= delta;
        // In the same example the clock goes to 5.5, past the fully shown span, so further presses
        // do nothing until it exceeds kKeyHelpSeconds.
        m_KeyHelp.pClock->SetTime(t + delta);
        return;
    }

    m_KeyHelp.bNeverShown = false;
    const float f = GetTextScaleFactor(m_d3dsdBackBuffer.Width);
    const float x1 = static_cast<float>(static_cast<int>(kKeyHelpX * m_fScreenScaleX));
    const float x2 = static_cast<float>(static_cast<int>(kKeyHelpLabelGap * m_fScreenScaleX + x1));
    float lineY = static_cast<float>(static_cast<int>(kKeyHelpY * m_fScreenScaleY));
    const float step = static_cast<float>(static_cast<int>(kKeyHelpLineHeight * m_fScreenScaleY + 2.0f * f));
    // The mask keeps each channel to its low eight bits, so a tuning value of 256 would wrap to 0.
    const D3DXCOLOR colour(D3DCOLOR_ARGB(0xFF, static_cast<int>(*m_Tuning.GetValueRef("LogoColorR")) & 0xFF,
                                         static_cast<int>(*m_Tuning.GetValueRef("LogoColorG")) & 0xFF,
                                         static_cast<int>(*m_Tuning.GetValueRef("LogoColorB")) & 0xFF));
    float delay = 0.0f;
    float duration = kKeyHelpSeconds;
    for (const KeyBinding& binding : m_KeyBindings)
    {
        if (binding.label.empty() || binding.description.empty())
            continue;
        // Label and description share delay and duration, so that they appear and fade as one
        // line.
        AddOnScreenNotice(binding.label, x1, lineY, colour, m_fTextScale, delay, duration);
        AddOnScreenNotice(binding.description, x2, lineY, colour, m_fTextScale, delay, duration);
        delay += kKeyHelpLineDelay;
        lineY += step;
        duration -= kKeyHelpLineShortening;
    }
    // Taken after the loop's last step: ten lines store 1.0 and 4.5, while the tenth itself got
    // 0.9 and 4.75. The fully shown span thus lies slightly inside that line's own times.
    m_KeyHelp.fLastStartOffset = delay;
    m_KeyHelp.fLastDuration = duration;
    m_KeyHelp.pClock->SetTime(0.0f);
}
