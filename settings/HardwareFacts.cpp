// The machine facts of HardwareFacts.h.
#include "HardwareFacts.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include <objbase.h>
#include <oleauto.h>
#include <wbemcli.h>

#include "D3DApplication/Framework/VideoMemory.h"
#include "DisplayRecords.h"
#include "ProductNames.h"
#include "Utils/Registry.h"

namespace
{
// The languages the dialog offers besides English, in their stored form.
const struct
{
    // The whole registry text is compared, number included, so a stored "de" without its prefix
    // matches no entry and the dialog stays in English.
    const char* pszStored;
    const char* pszTag;
} kUiLanguages[] = {
    {"3: de", "de"},
    {"3: fr", "fr"},
    {"3: ru", "ru"},
};

const char kCurMonitorValue[] = "CurMonitor";
const wchar_t kMonitorNamespace[] = L"ROOT\\WMI";
const wchar_t kMonitorQuery[] = L"SELECT * FROM WmiMonitorID";
// A monitor's name is short; the identification holds at most this many.
const ULONG kMaxFriendlyNameLength = 64;

// The pointer is taken by reference so that the caller's own copy becomes null; a second call on
// it then does nothing.
template <class T>
void ReleaseIfSet(T*& pObject)
{
    if (pObject != nullptr)
    {
        pObject->Release();
        pObject = nullptr;
    }
}

// The element count and the value of element i of a safe array of numbers.
bool ReadArrayCode(SAFEARRAY* pArray, LONG i, ULONG& nCode)
{
    VARTYPE vt = VT_EMPTY;
    if (FAILED(SafeArrayGetVartype(pArray, &vt)))
        return false;
    // SafeArrayGetElement writes as many bytes as the array's elements have, so each case reads
    // into a local of exactly that width. Signed elements pass through as their bit pattern: a
    // VT_I2 of -1 arrives as 65535.
    switch (vt)
    {
    case VT_UI2:
    case VT_I2:
    {
        USHORT value = 0;
        if (FAILED(SafeArrayGetElement(pArray, &i, &value)))
            return false;
        nCode = value;
        return true;
    }
    case VT_UI1:
    case VT_I1:
    {
        BYTE value = 0;
        if (FAILED(SafeArrayGetElement(pArray, &i, &value)))
            return false;
        nCode = value;
        return true;
    }
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    {
        ULONG value = 0;
        if (FAILED(SafeArrayGetElement(pArray, &i, &value)))
            return false;
        nCode = value;
        return true;
    }
    default:
        // Strings, variants and other element types are refused, which ends the name in
        // ReadMonitorName.
        return false;
    }
}

// The name in one WmiMonitorID object, when its instance names the monitor.
void ReadMonitorName(IWbemClassObject* pObject, const std::wstring& hardwareCode, std::string& result)
{
    VARIANT instance;
    VariantInit(&instance);
    // An instance name such as DISPLAY\ABC1234\5&1 has ABC1234 as its second piece, the same place
    // the code takes in a DeviceID. The comparison is case-sensitive. The variant owns its string,
    // so it is cleared on both ways out.
    if (FAILED(pObject->Get(L"InstanceName", 0, &instance, nullptr, nullptr)) || instance.vt != VT_BSTR ||
        instance.bstrVal == nullptr || GetSecondPathToken(instance.bstrVal) != hardwareCode)
    {
        VariantClear(&instance);
        return;
    }
    VariantClear(&instance);

    // Stays 0 when the property is missing or is no number, and then the name below is not read at
    // all.
    ULONG nLength = 0;
    VARIANT length;
    VariantInit(&length);
    if (SUCCEEDED(pObject->Get(L"UserFriendlyNameLength", 0, &length, nullptr, nullptr)) &&
        SUCCEEDED(VariantChangeType(&length, &length, 0, VT_UI4)))
        nLength = length.ulVal;
    VariantClear(&length);

    VARIANT name;
    VariantInit(&name);
    if (SUCCEEDED(pObject->Get(L"UserFriendlyName", 0, &name, nullptr, nullptr)) && (name.vt & VT_ARRAY) &&
        name.parray != nullptr && nLength != 0)
    {
        LONG nLower = 0;
        // With these starting bounds, failed bound calls leave an empty range: -1 - 0 + 1 = 0
        // elements.
        LONG nUpper = -1;
        SafeArrayGetLBound(name.parray, 1, &nLower);
        SafeArrayGetUBound(name.parray, 1, &nUpper);
        // Both bounds are inclusive: 0 to 12 makes 13 elements.
        const LONG nElements = nUpper - nLower + 1;
        if (nElements > 0)
        {
            std::string text;
            // The smallest of the reported length, the cap and the real element count, so no index
            // leaves the array. A reported 80 with 100 elements takes 64; a reported 13 with 10
            // elements takes 10.
            const ULONG nTake = std::min<ULONG>(std::min<ULONG>(nLength, kMaxFriendlyNameLength),
                                                static_cast<ULONG>(nElements));
            for (ULONG i = 0; i < nTake; ++i)
            {
                ULONG nCode = 0;
                // Indexes count from the array's own lower bound. An element that can't be read
                // ends the name but keeps the characters before it.
                if (!ReadArrayCode(name.parray, nLower + static_cast<LONG>(i), nCode))
                    break;
                text.push_back(static_cast<char>(nCode & 0xFF));
            }
            // The codes end with zeros when the name is shorter than its field.
            text = text.c_str();
            // An empty name leaves the result of an earlier match standing.
            if (!text.empty())
                result = text;
        }
    }
    VariantClear(&name);
}
} // namespace

int ReadStoredMonitorNumber()
{
    std::string stored;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, kCurMonitorValue, stored, true)) || stored.size() < 2)
        return 0;
    // Skips the type digit and the colon: "2: 1" leaves " 1", and atoi passes over the blank to
    // give 1. Text without a number gives 0, the first monitor.
    return std::atoi(stored.c_str() + 2);
}

DWORD GetCurrentMonitorVideoMemory()
{
    // Direct3D serves here only to turn the stored number into a monitor handle, so it is released
    // before WMI is asked.
    IDirect3D9* pD3D = g_pfnSettingsDirect3DCreate(D3D_SDK_VERSION);
    if (pD3D != nullptr)
    {
        int nStored = ReadStoredMonitorNumber();
        const UINT nCount = pD3D->GetAdapterCount();
        // A number outside the present adapters, as after a monitor was unplugged, falls back to
        // adapter 0: with two adapters, a stored 2 becomes 0.
        const UINT nAdapter = (nStored < 0 || static_cast<UINT>(nStored) >= nCount) ? 0 : static_cast<UINT>(nStored);
        HMONITOR hMonitor = pD3D->GetAdapterMonitor(nAdapter);
        pD3D->Release();
        uint32_t dwMemory = 0;
        // An answer of 0 bytes counts as no answer and leads on to DirectDraw, as does a failed
        // call or a missing Direct3D object.
        if (hMonitor != nullptr && SUCCEEDED(GetAdapterMemoryWmi(hMonitor, dwMemory)) && dwMemory != 0)
            return dwMemory;
    }
    return QueryDirectDrawTotalVideoMemory();
}

// For MONITOR\ABC1234\x the first piece ends at index 7, the backslash there is skipped, and the
// second piece runs from 8 to the next backslash.
std::wstring GetSecondPathToken(const std::wstring& text)
{
    size_t nPiece = 0;
    size_t i = 0;
    while (i < text.size())
    {
        if (text[i] == L'\\')
        {
            ++i;
            continue;
        }
        const size_t nEnd = text.find(L'\\', i);
        const size_t nStop = nEnd == std::wstring::npos ? text.size() : nEnd;
        if (++nPiece == 2)
            return text.substr(i, nStop - i);
        // Stops on the separator or at the end of the text; the next turn skips the separator, so
        // the loop always moves forward.
        i = nStop;
    }
    return std::wstring();
}

std::string GetMonitorFriendlyName(const DISPLAY_DEVICEA& monitorDevice)
{
    std::string result;
    const std::string deviceId(monitorDevice.DeviceID, strnlen(monitorDevice.DeviceID, sizeof(monitorDevice.DeviceID)));
    // One extra place for the closing zero: the length of -1 below makes the conversion include
    // it, and the resize then drops it again. A failed conversion leaves an empty text.
    std::wstring wideId(deviceId.size() + 1, L'\0');
    const int nWide = MultiByteToWideChar(CP_ACP, 0, deviceId.c_str(), -1, &wideId[0], static_cast<int>(wideId.size()));
    wideId.resize(nWide > 0 ? static_cast<size_t>(nWide - 1) : 0);
    const std::wstring hardwareCode = GetSecondPathToken(wideId);

    // All three start as null, so the releases at the end fit whichever step failed.
    IWbemLocator* pLocator = nullptr;
    IWbemServices* pServices = nullptr;
    IEnumWbemClassObject* pEnumerator = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                   reinterpret_cast<void**>(&pLocator))))
    {
        BSTR bstrNamespace = SysAllocString(kMonitorNamespace);
        HRESULT hr = pLocator->ConnectServer(bstrNamespace, nullptr, nullptr, nullptr, 0, nullptr, nullptr, &pServices);
        SysFreeString(bstrNamespace);
        if (SUCCEEDED(hr) &&
            SUCCEEDED(CoSetProxyBlanket(pServices, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                        RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE)))
        {
            BSTR bstrLanguage = SysAllocString(L"WQL");
            BSTR bstrQuery = SysAllocString(kMonitorQuery);
            // The query returns before its results are ready, so a failure may show only in Next.
            hr = pServices->ExecQuery(bstrLanguage, bstrQuery, WBEM_FLAG_RETURN_IMMEDIATELY | WBEM_FLAG_FORWARD_ONLY,
                                      nullptr, &pEnumerator);
            SysFreeString(bstrQuery);
            SysFreeString(bstrLanguage);
            while (SUCCEEDED(hr) && pEnumerator != nullptr)
            {
                IWbemClassObject* pObject = nullptr;
                ULONG nReturned = 0;
                // Waits without limit for one object. The end of the list also returns something
                // other than WBEM_S_NO_ERROR, so it leaves the loop just as an error does.
                if (pEnumerator->Next(static_cast<long>(WBEM_INFINITE), 1, &pObject, &nReturned) != WBEM_S_NO_ERROR ||
                    nReturned == 0)
                {
                    ReleaseIfSet(pObject);
                    break;
                }
                // Every match is read: a later one wins.
                ReadMonitorName(pObject, hardwareCode, result);
                pObject->Release();
            }
        }
    }
    // Released in the reverse of the order they were obtained.
    ReleaseIfSet(pEnumerator);
    ReleaseIfSet(pServices);
    ReleaseIfSet(pLocator);
    return result;
}

std::string GetUiLanguageTag()
{
    std::string stored;
    if (SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kSettingsKey, kLanguageValue, stored, true)))
    {
        for (const auto& language : kUiLanguages)
        {
            if (stored == language.pszStored)
                return language.pszTag;
        }
    }
    return "en";
}
