/*
 * Opens a window with a windowed Direct3D 9 device on it and closes both in the reverse order. The
 * constructor reports no error itself: a failed step leaves m_pDevice null, which callers check
 * through GetDevice. LetDeviceObjectsGo works through the state cache and has to run before the
 * TestDevice behind that cache is destroyed.
 */
#include "Support/TestDevice.h"

#include <vector>

#include "Graphics/DeviceObject.h"
#include "Graphics/DeviceStateCache.h"

namespace
{
const char kWindowClass[] = "VellumarTestDeviceWindow";

void RegisterWindowClass()
{
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = kWindowClass;
    // A second registration fails harmlessly.
    RegisterClassA(&windowClass);
}
} // namespace

TestDevice::TestDevice(const Options& options)
    : m_hWindow(nullptr), m_pDirect3D(nullptr), m_pDevice(nullptr), m_Params()
{
    RegisterWindowClass();
    m_hWindow = CreateWindowExA(options.dwExStyle, kWindowClass, "Direct3D test", options.dwStyle, 0, 0,
                                options.nWidth, options.nHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    m_pDirect3D = Direct3DCreate9(D3D_SDK_VERSION);
    // Whichever of the two was made is still released by the destructor, which checks each one for
    // null.
    if (m_hWindow == nullptr || m_pDirect3D == nullptr)
        return;
    m_Params.BackBufferWidth = options.nWidth;
    m_Params.BackBufferHeight = options.nHeight;
    m_Params.BackBufferFormat = D3DFMT_X8R8G8B8;
    m_Params.BackBufferCount = 1;
    m_Params.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_Params.hDeviceWindow = m_hWindow;
    m_Params.Windowed = TRUE;
    m_Params.EnableAutoDepthStencil = options.bDepthBuffer ? TRUE : FALSE;
    m_Params.AutoDepthStencilFormat = options.bDepthBuffer ? D3DFMT_D24S8 : D3DFMT_UNKNOWN;
    m_Params.PresentationInterval = options.bImmediate ? D3DPRESENT_INTERVAL_IMMEDIATE : D3DPRESENT_INTERVAL_DEFAULT;
    // CreateDevice may change the parameters it is given.
    D3DPRESENT_PARAMETERS params = m_Params;
    if (FAILED(m_pDirect3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, m_hWindow,
                                         D3DCREATE_HARDWARE_VERTEXPROCESSING, &params, &m_pDevice)))
        m_pDevice = nullptr;
}

TestDevice::~TestDevice()
{
    if (m_pDevice != nullptr)
        m_pDevice->Release();
    if (m_pDirect3D != nullptr)
        m_pDirect3D->Release();
    if (m_hWindow != nullptr)
        DestroyWindow(m_hWindow);
}

bool TestDevice::Reset()
{
    // Reset may write into its argument too, so m_Params stays as requested for the next call.
    // Direct3D 9 refuses a reset while resources in the default pool are still held.
    D3DPRESENT_PARAMETERS params = m_Params;
    return m_pDevice != nullptr && SUCCEEDED(m_pDevice->Reset(&params));
}

void LetDeviceObjectsGo()
{
    CDeviceStateCache* pCache = CDeviceStateCache::Instance();
    // A snapshot keeps the loop valid even if OnLostDevice changes the cache's own collection.
    const std::vector<CDeviceObject*> objects(pCache->GetDeviceObjects().begin(), pCache->GetDeviceObjects().end());
    for (CDeviceObject* pObject : objects)
        pObject->OnLostDevice();
    // Comes last, so the cache is not cleared while objects are still letting go.
    pCache->SetDevice(nullptr);
}
