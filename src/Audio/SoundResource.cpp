// RCDATA look-up shared by the WAVE and Ogg readers.
#include "Audio/SoundResource.h"

// Finds a program resource and locks its bytes; a non-zero number takes precedence over the name,
// and a null or empty name with number 0 yields the default, not-found result.
SoundResource FindSoundResource(WORD wResourceId, const char* pszName)
{
    SoundResource resource;
    const char* pszResource = wResourceId != 0 ? MAKEINTRESOURCEA(wResourceId) : pszName;
    if (pszResource == nullptr || (wResourceId == 0 && pszName[0] == '\0'))
        return resource;
    HMODULE hModule = GetModuleHandleA(nullptr);
    HRSRC hInfo = FindResourceA(hModule, pszResource, MAKEINTRESOURCEA(10) /* RT_RCDATA */);
    if (hInfo == nullptr)
        return resource;
    // Set before loading, so callers can tell a missing resource from one without data.
    resource.bFound = true;
    HGLOBAL hData = LoadResource(hModule, hInfo);
    if (hData != nullptr)
        resource.pData = LockResource(hData);
    resource.dwSize = resource.pData != nullptr ? SizeofResource(hModule, hInfo) : 0;
    return resource;
}
