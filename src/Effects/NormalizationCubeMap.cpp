// The normalization cube map: a cube texture whose texel in every direction
// holds that direction normalized and packed into colour bytes (x red, y
// green, z blue, each * 0.5 + 0.5). Bump effects sample it to normalize
// vectors where shader model 1 has no instruction for it. One texture serves
// every material until the application lets its device objects go.
#include "Effects/MaterialEffectBinding.h"

#include "Graphics/DeviceStateCache.h"
#include "Graphics/TextureMemory.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

namespace
{

const UINT kEdge = 256;

IDirect3DCubeTexture9* s_pNormalizationCube = nullptr;
bool s_bNormalizationCubeFailed = false;

BYTE PackComponent(float e)
{
    const float f = e * 0.5f + 0.5f;
    if (f >= 1.0f)
        return 255;
    if (f <= 0.0f)
        return 0;
    return static_cast<BYTE>(static_cast<int>(f * 255.0f + 0.5f));
}

} // namespace

bool FillNormalizationCubeMap(IDirect3DCubeTexture9* pCube)
{
    for (int nFace = 0; nFace < 6; ++nFace)
    {
        IDirect3DSurface9* pSurface = nullptr;
        HRESULT hr = pCube->GetCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(nFace), 0, &pSurface);
        if (FAILED(hr) || !pSurface)
        {
            LogPrintf(&g_Log, "Failed to get face %d of normalization cube map: %s\n", nFace, GetErrorName(hr));
            return false;
        }
        D3DLOCKED_RECT locked;
        hr = pSurface->LockRect(&locked, nullptr, 0);
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "Failed to lock face %d of normalization cube map: %s\n", nFace, GetErrorName(hr));
            pSurface->Release();
            return false;
        }
        for (UINT r = 0; r < kEdge; ++r)
        {
            DWORD* pRow = reinterpret_cast<DWORD*>(static_cast<BYTE*>(locked.pBits) + r * locked.Pitch);
            const float v = static_cast<float>(r) / kEdge * 2.0f - 1.0f;
            for (UINT c = 0; c < kEdge; ++c)
            {
                const float u = static_cast<float>(c) / kEdge * 2.0f - 1.0f;
                D3DXVECTOR3 direction;
                switch (nFace)
                {
                case 0: direction = D3DXVECTOR3(1.0f, -v, -u); break;
                case 1: direction = D3DXVECTOR3(-1.0f, -v, u); break;
                case 2: direction = D3DXVECTOR3(u, 1.0f, v); break;
                case 3: direction = D3DXVECTOR3(u, -1.0f, -v); break;
                case 4: direction = D3DXVECTOR3(u, -v, 1.0f); break;
                default: direction = D3DXVECTOR3(-u, -v, -1.0f); break;
                }
                D3DXVec3Normalize(&direction, &direction);
                pRow[c] = (static_cast<DWORD>(PackComponent(direction.x)) << 16) |
                          (static_cast<DWORD>(PackComponent(direction.y)) << 8) | PackComponent(direction.z);
            }
        }
        pSurface->UnlockRect();
        pSurface->Release();
    }
    return true;
}

IDirect3DCubeTexture9* GetNormalizationCubeMap(IDirect3DDevice9* pDevice)
{
    if (s_bNormalizationCubeFailed)
        return nullptr;
    if (s_pNormalizationCube)
        return s_pNormalizationCube;
    if (!pDevice)
        return nullptr;
    const HRESULT hr =
        pDevice->CreateCubeTexture(kEdge, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &s_pNormalizationCube, nullptr);
    if (FAILED(hr) || !s_pNormalizationCube)
    {
        LogPrintf(&g_Log, "Failed to create normalization cube map: %s\n", GetErrorName(hr));
        s_pNormalizationCube = nullptr;
        s_bNormalizationCubeFailed = true;
        return nullptr;
    }
    // GetCubeTextureMemorySize already counts all six faces.
    const uint32_t nBytes = GetCubeTextureMemorySize(s_pNormalizationCube);
    CDeviceStateCache::Instance()->AddCreatedTextureMemory(nBytes);
    if (!FillNormalizationCubeMap(s_pNormalizationCube))
        s_bNormalizationCubeFailed = true;
    return s_bNormalizationCubeFailed ? nullptr : s_pNormalizationCube;
}

void ReleaseNormalizationCubeMap()
{
    if (!s_pNormalizationCube)
        return;
    const uint32_t nBytes = GetCubeTextureMemorySize(s_pNormalizationCube);
    // The counters are unsigned and wrap: adding the two's complement takes the bytes back off.
    CDeviceStateCache::Instance()->AddCreatedTextureMemory(0u - nBytes);
    s_pNormalizationCube->Release();
    s_pNormalizationCube = nullptr;
}
