#include "Graphics/DXUtil.h"

#include <cmath>

namespace
{
D3DGAMMARAMP s_SavedRamp;
bool s_bRampSaved = false;
} // namespace

WORD DXUtil::LinearGammaCurve(WORD value, float factor)
{
    return static_cast<WORD>(static_cast<DWORD>(value * factor));
}

WORD DXUtil::PowerGammaCurve(WORD value, float factor)
{
    return static_cast<WORD>(static_cast<int>(65535.0 * std::pow(value / 65535.0, 1.0 / factor)));
}

void DXUtil::SetGammaRamp(IDirect3DDevice9* pDevice, GammaCurve curve, float factor)
{
    if (!pDevice || !curve)
        return;
    if (!s_bRampSaved)
    {
        // The ramp the display had before us, kept as the device reports it:
        // every later curve starts from it, and it is what gets restored.
        pDevice->GetGammaRamp(0, &s_SavedRamp);
        s_bRampSaved = true;
    }
    D3DGAMMARAMP ramp = s_SavedRamp;
    WORD* const channels[3] = {ramp.red, ramp.green, ramp.blue};
    for (WORD* pChannel : channels)
        for (int i = 2; i < 256; ++i)
            pChannel[i] = curve(pChannel[i], factor);
    pDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
}

const D3DGAMMARAMP* DXUtil::GetSavedGammaRamp()
{
    return s_bRampSaved ? &s_SavedRamp : nullptr;
}
