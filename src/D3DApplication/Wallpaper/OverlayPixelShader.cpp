/*
 * Builds the overlay shader in two steps: assemble the source, first from the file and, if that
 * fails, from the module's resource, then create the shader from the code. The caller gets a
 * reference to release, or null when either step fails.
 */
#include "D3DApplication/Wallpaper/OverlayPixelShader.h"

#include <d3dx9.h>

#include "Utils/Log.h"

const char kOverlayShaderName[] = "Overlay.psh";

namespace
{
void LogErrorText(ID3DXBuffer* pErrors)
{
    if (pErrors != nullptr && pErrors->GetBufferPointer() != nullptr)
        LogPrintf(&g_Log, "%s\n", static_cast<const char*>(pErrors->GetBufferPointer()));
}

void ReleaseBuffer(ID3DXBuffer*& pBuffer)
{
    if (pBuffer != nullptr)
    {
        pBuffer->Release();
        pBuffer = nullptr;
    }
}
} // namespace

IDirect3DPixelShader9* CreateOverlayPixelShader(IDirect3DDevice9* pDevice, HMODULE hModule)
{
    ID3DXBuffer* pCode = nullptr;
    ID3DXBuffer* pErrors = nullptr;
    if (FAILED(D3DXAssembleShaderFromFileA(kOverlayShaderName, nullptr, nullptr, 0, &pCode, &pErrors)))
    {
        // The second attempt writes to the same two pointers, so whatever the first one returned
        // has to be released before it. Errors from the file attempt are dropped, as a missing
        // file is a normal case.
        ReleaseBuffer(pCode);
        ReleaseBuffer(pErrors);
        if (FAILED(D3DXAssembleShaderFromResourceA(hModule, kOverlayShaderName, nullptr, nullptr, 0, &pCode,
                                                   &pErrors)))
        {
            ReleaseBuffer(pCode);
            LogErrorText(pErrors);
        }
    }

    IDirect3DPixelShader9* pShader = nullptr;
    if (pCode != nullptr)
    {
        if (FAILED(pDevice->CreatePixelShader(static_cast<const DWORD*>(pCode->GetBufferPointer()), &pShader)))
        {
            pShader = nullptr;
            LogPrintf(&g_Log, "Failed to create pixel shader.\n");
        }
        // The device keeps its own copy of the code, so the buffer can go whether or not creation
        // worked.
        ReleaseBuffer(pCode);
    }
    else
    {
        LogPrintf(&g_Log, "Failed to assemble overlay shader.\n");
        LogErrorText(pErrors);
    }
    ReleaseBuffer(pErrors);
    return pShader;
}
