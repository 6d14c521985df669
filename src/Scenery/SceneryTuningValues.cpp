/*
 * Turns tuned floats into packed opaque colours and fog settings; tuned colours pass through the
 * truncating channel conversion here, while fog colours use UnitToByte.
 */
#include "Scenery/SceneryTuningValues.h"

#include "Utils/ColorByte.h"
#include "Utils/TuningControl.h"

BYTE TunedColorChannel(float fValue)
{
    const float fScaled = fValue * 255.0f;
    // Also catches NaN: it compares false with everything.
    if (!(fScaled > 0.0f))
        return 0;
    // Tested before the cast, since converting a float too large for int is undefined.
    if (fScaled >= 255.0f)
        return 255;
    // Truncates: 0.5 gives 127.5, stored as 127.
    return static_cast<BYTE>(static_cast<int>(fScaled));
}

D3DCOLOR TunedColor(float r, float g, float b)
{
    return D3DCOLOR_ARGB(0xFF, TunedColorChannel(r), TunedColorChannel(g), TunedColorChannel(b));
}

FogParams ReadFogRecord(TuningControl& tuning, const std::string& strPrefix)
{
    auto value = [&](const char* pszKey) { return *tuning.GetValueRef(strPrefix + pszKey); };
    FogParams fog;
    const BYTE red = UnitToByte(value("ColorR"));
    const BYTE green = UnitToByte(value("ColorG"));
    const BYTE blue = UnitToByte(value("ColorB"));
    fog.dwColor = D3DCOLOR_ARGB(0xFF, red, green, blue);
    // The range is checked on the float, so 3.9 becomes 3, while 4.0, negatives and NaN become 0.
    const float fMode = value("Mode");
    // A mode outside the four fog modes would reach the device as garbage.
    const int nMode = fMode > 0.0f && fMode < 4.0f ? static_cast<int>(fMode) : 0;
    fog.dwMode = static_cast<DWORD>(nMode);
    fog.bRangeFog = false;
    fog.fDensity = value("Density");
    fog.fStart = value("LinearStart");
    fog.fEnd = value("LinearEnd");
    return fog;
}
