/*
 * Finds an adapter's memory size in two independent ways. The WMI path turns the monitor handle
 * into its display device's plug-and-play id, lists the system's video controllers and reads the
 * memory of one whose id contains that text. The DirectDraw path loads its DLL for the length of
 * one query and asks the default device for its total. The two share no state, so either can be
 * called without the other.
 */
#include "D3DApplication/Framework/VideoMemory.h"

#include <cstring>
#include <cwchar>

#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>
#include <ddraw.h>

namespace
{
const wchar_t kWmiNamespace[] = L"\\\\.\\root\\cimv2";
const ULONG kMaxVideoControllers = 10;
const long kWmiTimeoutMilliseconds = 5000;

template <class T>
void ReleaseIfSet(T*& pObject)
{
    if (pObject != nullptr)
    {
        pObject->Release();
        pObject = nullptr;
    }
}

typedef HRESULT(WINAPI* DirectDrawCreateExFn)(GUID*, LPVOID*, REFIID, IUnknown*);
typedef HRESULT(WINAPI* CoSetProxyBlanketFn)(IUnknown*, DWORD, DWORD, OLECHAR*, DWORD, DWORD, RPC_AUTH_IDENTITY_HANDLE,
                                             DWORD);

// Reads "AdapterRAM" of the first video controller whose "PNPDeviceID"
// contains the device id.
bool FindAdapterRam(IEnumWbemClassObject* pEnumerator, const WCHAR* pszDeviceId, uint32_t& dwMemory)
{
    IWbemClassObject* pControllers[kMaxVideoControllers] = {};
    ULONG nReturned = 0;
    // The status is not needed: fewer than ten controllers, or a timeout, just gives a smaller
    // nReturned, and only that many entries are valid.
    pEnumerator->Next(kWmiTimeoutMilliseconds, kMaxVideoControllers, pControllers, &nReturned);
    bool bFound = false;
    for (ULONG i = 0; i < nReturned; ++i)
    {
        // After a hit the loop still runs on, because every returned controller must be released.
        if (!bFound)
        {
            VARIANT pnpId;
            VariantInit(&pnpId);
            // A substring test, since the WMI id carries an instance part after the hardware id
            // that the display device gives. It is case-sensitive.
            if (SUCCEEDED(pControllers[i]->Get(L"PNPDeviceID", 0, &pnpId, nullptr, nullptr)) &&
                pnpId.vt == VT_BSTR && pnpId.bstrVal != nullptr && std::wcsstr(pnpId.bstrVal, pszDeviceId) != nullptr)
            {
                VARIANT ram;
                VariantInit(&ram);
                if (SUCCEEDED(pControllers[i]->Get(L"AdapterRAM", 0, &ram, nullptr, nullptr)))
                {
                    // Reported as a signed 32-bit number; the memory is the unsigned value.
                    if (ram.vt == VT_I4 || ram.vt == VT_UI4 || ram.vt == VT_INT || ram.vt == VT_UINT)
                    {
                        // Reads the same 32 bits as unsigned: a reported -2147483648 becomes
                        // 2147483648 bytes, 2 GB.
                        dwMemory = static_cast<uint32_t>(ram.ulVal);
                        bFound = true;
                    }
                }
                VariantClear(&ram);
            }
            VariantClear(&pnpId);
        }
        pControllers[i]->Release();
    }
    return bFound;
}
} // namespace

HRESULT GetDisplayDeviceId(HMONITOR hMonitor, WCHAR strDeviceId[512])
{
    strDeviceId[0] = L'\0';
    // The monitor names its display device itself: DirectDraw's enumeration
    // gives the same name, but under Wine sets up and tears down a whole
    // renderer to do it, on the start-up's path.
    MONITORINFOEXA monitorInfo = {};
    // Windows tells MONITORINFOEXA from the shorter MONITORINFO by this size; only the longer one
    // receives szDevice.
    monitorInfo.cbSize = sizeof(monitorInfo);
    if (hMonitor == nullptr || !GetMonitorInfoA(hMonitor, &monitorInfo))
        return E_FAIL;

    DISPLAY_DEVICEA displayDevice = {};
    displayDevice.cb = sizeof(displayDevice);
    // The call returns zero past the last device, which ends the loop. Its size field must be
    // valid before each call.
    for (DWORD i = 0; EnumDisplayDevicesA(nullptr, i, &displayDevice, 0); ++i, displayDevice.cb = sizeof(displayDevice))
    {
        // A device outside the desktop cannot be the one showing the monitor, and mirroring
        // drivers are pseudo devices without a screen.
        if (!(displayDevice.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) ||
            (displayDevice.StateFlags & DISPLAY_DEVICE_MIRRORING_DRIVER))
            continue;
        if (lstrcmpiA(displayDevice.DeviceName, monitorInfo.szDevice) == 0)
        {
            // The length -1 makes the conversion include the terminator.
            MultiByteToWideChar(CP_ACP, 0, displayDevice.DeviceID, -1, strDeviceId, 512);
            strDeviceId[511] = L'\0';
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT GetAdapterMemoryWmi(HMONITOR hMonitor, uint32_t& dwMemory)
{
    dwMemory = 0;
    WCHAR strDeviceId[512];
    if (FAILED(GetDisplayDeviceId(hMonitor, strDeviceId)))
        return E_FAIL;

    // Success includes S_FALSE, for a thread that has COM already, and each success needs its own
    // CoUninitialize. If the thread uses another threading model this fails, but COM is still
    // usable and must not be uninitialised here.
    HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IWbemLocator* pLocator = nullptr;
    IWbemServices* pServices = nullptr;
    IEnumWbemClassObject* pEnumerator = nullptr;
    bool bFound = false;

    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   reinterpret_cast<void**>(&pLocator))))
    {
        BSTR bstrNamespace = SysAllocString(kWmiNamespace);
        HRESULT hr = pLocator->ConnectServer(bstrNamespace, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &pServices);
        SysFreeString(bstrNamespace);
        if (SUCCEEDED(hr))
        {
            HMODULE hOle = LoadLibraryA("ole32.dll");
            auto pfnSetProxyBlanket = hOle ? reinterpret_cast<CoSetProxyBlanketFn>(reinterpret_cast<void*>(
                                                 GetProcAddress(hOle, "CoSetProxyBlanket")))
                                           : nullptr;
            // WMI acts with the caller's identity, so the proxy must allow impersonation before
            // the query is sent.
            if (pfnSetProxyBlanket != nullptr)
                pfnSetProxyBlanket(pServices, RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                   RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);

            BSTR bstrLanguage = SysAllocString(L"WQL");
            BSTR bstrQuery = SysAllocString(L"SELECT * FROM Win32_VideoController");
            // The query returns at once; the waiting, up to five seconds, happens in
            // FindAdapterRam's Next call.
            hr = pServices->ExecQuery(bstrLanguage, bstrQuery, WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                      nullptr, &pEnumerator);
            SysFreeString(bstrQuery);
            SysFreeString(bstrLanguage);
            if (SUCCEEDED(hr) && pEnumerator != nullptr)
                bFound = FindAdapterRam(pEnumerator, strDeviceId, dwMemory);
            if (hOle != nullptr)
                FreeLibrary(hOle);
        }
    }

    // The interfaces must go before CoUninitialize, which may unload the code behind them.
    ReleaseIfSet(pEnumerator);
    ReleaseIfSet(pServices);
    ReleaseIfSet(pLocator);
    if (SUCCEEDED(hrCom))
        CoUninitialize();
    return bFound ? S_OK : E_FAIL;
}

DWORD QueryDirectDrawTotalVideoMemory()
{
    HMODULE hDirectDraw = LoadLibraryA("DDRAW.DLL");
    if (hDirectDraw == nullptr)
        return 0;
    DWORD dwTotal = 0;
    auto pfnCreate = reinterpret_cast<DirectDrawCreateExFn>(
        reinterpret_cast<void*>(GetProcAddress(hDirectDraw, "DirectDrawCreateEx")));
    IDirectDraw7* pDirectDraw = nullptr;
    if (pfnCreate != nullptr &&
        SUCCEEDED(pfnCreate(nullptr, reinterpret_cast<void**>(&pDirectDraw), IID_IDirectDraw7, nullptr)))
    {
        DDSCAPS2 caps = {};
        caps.dwCaps = DDSCAPS_VIDEOMEMORY;
        DWORD dwFree = 0;
        if (FAILED(pDirectDraw->GetAvailableVidMem(&caps, &dwTotal, &dwFree)))
            dwTotal = 0;
        // The object's code lives in the DLL, so it is released before the DLL is freed.
        pDirectDraw->Release();
    }
    FreeLibrary(hDirectDraw);
    return dwTotal;
}
