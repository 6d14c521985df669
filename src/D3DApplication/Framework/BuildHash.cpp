#include "D3DApplication/Framework/BuildHash.h"

#include <cstring>

#include <windows.h>

void LoadBuildHashOnce(std::string& storedHash)
{
    if (!storedHash.empty())
        return;
    HRSRC hResource = FindResourceA(nullptr, "BUILDHASH", MAKEINTRESOURCEA(10)); // RT_RCDATA
    if (hResource == nullptr)
        return;
    HGLOBAL hData = LoadResource(nullptr, hResource);
    if (hData == nullptr)
        return;
    const char* pText = static_cast<const char*>(LockResource(hData));
    if (pText == nullptr)
        return;
    // The text ends at its first zero byte, or with the resource.
    DWORD dwSize = SizeofResource(nullptr, hResource);
    storedHash.assign(pText, strnlen(pText, dwSize));
}
