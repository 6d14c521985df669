#include "Graphics/Screenshot.h"

#include <cstdio>
#include <stdexcept>

#include <d3dx9tex.h>
#include <shlobj.h>

#include "Graphics/FrontBufferGdiCapture.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

namespace
{

const char kMessagePrefix[] = "Function \"Screenshot\": ";
const int kLastScreenshotNumber = 999;

// Releases what one screenshot made, however it ends.
struct ScreenshotResources
{
    IDirect3D9* pD3D = nullptr;
    IDirect3DSurface9* pSurface = nullptr;
    ~ScreenshotResources()
    {
        if (pSurface)
            pSurface->Release();
        if (pD3D)
            pD3D->Release();
    }
};

[[noreturn]] void Fail(const std::string& text)
{
    throw std::runtime_error(kMessagePrefix + text);
}

bool FileExists(const std::string& name)
{
    WIN32_FIND_DATAA findData;
    HANDLE hFind = FindFirstFileA(name.c_str(), &findData);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    FindClose(hFind);
    return true;
}

} // namespace

std::string PickScreenshotFileName(const std::string& folder, const char* pszBaseName)
{
    // Folder and base name are taken as they are; only the number is
    // formatted, so a percent sign in them stays literal.
    const std::string prefix = folder + (pszBaseName ? pszBaseName : "") + " Screenshot ";
    for (int number = 1;; ++number)
    {
        char szNumber[16];
        std::snprintf(szNumber, sizeof(szNumber), "%02i", number);
        const std::string name = prefix + szNumber + ".jpg";
        if (!FileExists(name) || number >= kLastScreenshotNumber)
            return name;
    }
}

std::string SaveScreenshot(const char* pszBaseName)
{
    char szFolder[MAX_PATH] = {};
    std::string folder = "C:\\";
    if (SHGetSpecialFolderPathA(nullptr, szFolder, CSIDL_MYPICTURES, FALSE))
        folder = std::string(szFolder) + "\\";
    return PickScreenshotFileName(folder, pszBaseName);
}

int Screenshot(UINT nAdapter, bool bMultiHead, IDirect3DDevice9* pDevice, const char* pszBaseName,
               const char* pszFileName)
{
    if (!pDevice)
        throw std::invalid_argument(std::string(kMessagePrefix) + "LPDIRECT3DDEVICE9 lpDevice is NULL.");

    const std::string fileName = pszFileName ? std::string(pszFileName) : SaveScreenshot(pszBaseName);

    ScreenshotResources resources;
    D3DDISPLAYMODE mode = {};
    if (SUCCEEDED(pDevice->GetDirect3D(&resources.pD3D)))
        resources.pD3D->GetAdapterDisplayMode(nAdapter, &mode);

    if (FAILED(pDevice->CreateOffscreenPlainSurface(mode.Width, mode.Height, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH,
                                                    &resources.pSurface, nullptr)))
    {
        resources.pSurface = nullptr;
        Fail("IDirect3DDevice8::CreateOffscreenPlainSurface failed.");
    }

    if (FAILED(pDevice->GetFrontBufferData(bMultiHead ? nAdapter : 0, resources.pSurface)))
        Fail("IDirect3DDevice8::GetFrontBuffer failed.");

    // Some drivers (Wine on a software OpenGL) report success but hand back
    // a black front buffer while the screen shows the frame; the screen's
    // own pixels are the picture then. A failed read stays a failure above:
    // only this known black read is stood in for, and the log says so.
    if (IsSurfaceBlack(resources.pSurface))
    {
        const HRESULT hrScreen = CaptureAdapterScreenWithGdi(resources.pD3D, nAdapter, resources.pSurface);
        if (SUCCEEDED(hrScreen))
            LogPrintf(&g_Log, "Screenshot: the front buffer read back black; the picture is a capture of the screen\n");
        else
            LogPrintf(&g_Log, "Screenshot: the front buffer read back black and the screen capture failed: %s\n",
                      GetErrorName(hrScreen));
    }

    if (fileName.size() >= MAX_PATH ||
        FAILED(D3DXSaveSurfaceToFileA(fileName.c_str(), D3DXIFF_JPG, resources.pSurface, nullptr, nullptr)))
        Fail("The file \"" + fileName + "\" could not be created.");
    return 0;
}
