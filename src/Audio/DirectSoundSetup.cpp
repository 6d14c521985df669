// Stand-in for the audio engine's DirectSound set-up: the device, the primary buffer and the 3D listener.
#include "Audio/DirectSoundSetup.h"

#include <utility>

#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

IDirectSound8* g_pDS = nullptr;
IDirectSoundBuffer* g_pDSBPrimary = nullptr;
IDirectSound3DListener* g_pDSListener = nullptr;
D3DVECTOR g_vListenerPosition = {0.0f, 0.0f, 0.0f};
D3DVECTOR g_vListenerVelocity = {0.0f, 0.0f, 0.0f};

namespace
{
template <class T>
void ReleaseAndClear(T*& pObject)
{
    if (pObject != nullptr)
    {
        pObject->Release();
        pObject = nullptr;
    }
}

HRESULT LogFailure(const char* pszCall, HRESULT hr)
{
    LogPrintf(&g_Log, "InitDirectSound: %s FAILED: %s\n", pszCall, GetErrorName(hr));
    return hr;
}

BOOL CALLBACK LogSoundDevice(LPGUID /*pGuid*/, LPCSTR pszDescription, LPCSTR /*pszModule*/, LPVOID /*pContext*/)
{
    LogPrintf(&g_Log, " Sound device: %s\n", pszDescription != nullptr ? pszDescription : "");
    return TRUE;
}

// The primary buffer plays what the mixer makes: 44.1 kHz, 16 bits, stereo.
WAVEFORMATEX PrimaryFormat()
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(format.nChannels * format.wBitsPerSample / 8);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return format;
}
} // namespace

HRESULT InitDirectSound(HWND hWnd)
{
    // A call after a failure starts again from nothing.
    ReleaseAndClear(g_pDSBPrimary);
    ReleaseAndClear(g_pDSListener);
    ReleaseAndClear(g_pDS);

    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr))
        return LogFailure("CoInitialize", hr);

    DirectSoundEnumerateA(LogSoundDevice, nullptr);

    hr = DirectSoundCreate8(nullptr, &g_pDS, nullptr);
    if (FAILED(hr))
        return LogFailure("DirectSoundCreate8", hr);

    hr = g_pDS->SetCooperativeLevel(hWnd, DSSCL_PRIORITY);
    if (FAILED(hr))
    {
        ReleaseAndClear(g_pDS);
        return LogFailure("SetCooperativeLevel", hr);
    }

    // Wine takes the primary buffer's flags only once: ask for 3D at once.
    DSBUFFERDESC description = {};
    description.dwSize = sizeof(description);
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
    hr = g_pDS->CreateSoundBuffer(&description, &g_pDSBPrimary, nullptr);
    if (FAILED(hr))
    {
        ReleaseAndClear(g_pDS);
        return LogFailure("CreateSoundBuffer", hr);
    }

    WAVEFORMATEX format = PrimaryFormat();
    hr = g_pDSBPrimary->SetFormat(&format);
    if (FAILED(hr))
        LogFailure("SetFormat", hr); // the mixer's own format still plays

    hr = g_pDSBPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&g_pDSListener));
    if (FAILED(hr))
    {
        ReleaseAndClear(g_pDSBPrimary);
        ReleaseAndClear(g_pDS);
        return LogFailure("QueryInterface(IDirectSound3DListener)", hr);
    }
    return S_OK;
}

HRESULT SetDistanceFactor(float fFactor)
{
    if (g_pDSListener == nullptr)
        return E_FAIL;
    return g_pDSListener->SetDistanceFactor(fFactor, DS3D_IMMEDIATE);
}

HRESULT UpdateListener(D3DVECTOR& vFront, D3DVECTOR& vTop, float fDopplerFactor)
{
    if (g_pDSListener == nullptr)
        return E_FAIL;
    std::swap(g_vListenerPosition.y, g_vListenerPosition.z);
    std::swap(g_vListenerVelocity.y, g_vListenerVelocity.z);
    std::swap(vFront.y, vFront.z);
    std::swap(vTop.y, vTop.z);

    DS3DLISTENER parameters = {};
    parameters.dwSize = sizeof(parameters);
    HRESULT hr = g_pDSListener->GetAllParameters(&parameters);
    if (FAILED(hr))
        return hr;
    parameters.vPosition = g_vListenerPosition;
    parameters.vVelocity = g_vListenerVelocity;
    parameters.vOrientFront = vFront;
    parameters.vOrientTop = vTop;
    parameters.flDopplerFactor = fDopplerFactor;
    return g_pDSListener->SetAllParameters(&parameters, DS3D_IMMEDIATE);
}
