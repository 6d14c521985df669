// DirectSound set-up. The primary buffer is asked for with volume control
// first and without it when the device refuses; Wine takes a primary
// buffer's flags only the first time it is created, so it is made once per
// device. Result names in the log come from the one error-name table.
#include "Audio/DirectSoundSetup.h"

#include "Utils/ComRelease.h"
#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

// All three pointers are null until InitDirectSound creates them, in the order device, primary
// buffer, listener. A step that fails resets its own pointer to null, so the null tests in
// SetDistanceFactor, UpdateListener and GetSoundDeviceSpeakerConfig are enough to tell whether an
// object is there.
IDirectSound8* g_pDS = nullptr;
IDirectSoundBuffer* g_pDSBPrimary = nullptr;
IDirectSound3DListener* g_pDSListener = nullptr;

namespace
{
DSCAPS g_DeviceCaps = {};
// Local copy of the full listener state. InitDirectSound reads it from the new listener, and
// SetDistanceFactor and UpdateListener keep it current. UpdateListener sends the whole struct, so
// a field changed on the listener but not here would be overwritten by the next camera update.
DS3DLISTENER g_ListenerParameters = {};

// Hands the code back unchanged, so a caller can log and return in one statement or log and carry
// on. The format must hold exactly one %s, for the error's name.
HRESULT LogFailure(const char* pszFormat, HRESULT hr)
{
    LogPrintf(&g_Log, pszFormat, GetErrorName(hr));
    return hr;
}

// One line per capability flag that is set, in this order.
const struct
{
    DWORD dwFlag;
    const char* pszText;
} kCapabilityLines[] = {
    {DSCAPS_EMULDRIVER, "  is being emulated through the waveform-audio functions\n"},
    {DSCAPS_PRIMARY16BIT, "  supports primary sound buffers with 16-bit samples\n"},
    {DSCAPS_PRIMARYSTEREO, "  supports stereo primary buffers\n"},
    {DSCAPS_SECONDARY16BIT, "  supports hardware-mixed secondary sound buffers with 16-bit samples\n"},
    {DSCAPS_SECONDARYSTEREO, "  supports hardware-mixed stereo secondary buffers\n"},
};

// Speaker arrangements by the configuration's low byte.
const char* const kSpeakerTexts[] = {
    "The audio is passed through directly, without being configured for speakers.", // DSSPEAKER_DIRECTOUT
    "The audio is played through headphones.",                                        // DSSPEAKER_HEADPHONE
    "The audio is played through a single speaker.",                                  // DSSPEAKER_MONO
    "The audio is played through quadraphonic speakers.",                             // DSSPEAKER_QUAD
    "The audio is played through stereo speakers.\n",                                 // DSSPEAKER_STEREO
    "The audio is played through surround speakers.",                                 // DSSPEAKER_SURROUND
    "The audio is played through a speaker arrangement of five surround speakers with a subwoofer.", // 5.1
    "The audio is played through a speaker arrangement of seven surround speakers with a subwoofer.", // 7.1
};
const char kUnknownSpeakers[] = "unknown speaker config";
// Index of the stereo text in kSpeakerTexts. That text alone ends in a line break, because an arc
// sentence may be appended to it.
const DWORD kStereo = 4;

// Stereo arcs that have words of their own.
const struct
{
    // Compared for equality, not as a range: an arc of 30 degrees, for example, adds no sentence.
    DWORD dwDegrees;
    const char* pszText;
} kGeometryTexts[] = {
    {5, "The speakers are directed over an arc of 5 degrees."},
    {10, "The speakers are directed over an arc of 10 degrees."},
    {20, "The speakers are directed over an arc of 20 degrees."},
    {180, "The speakers are directed over an arc of 180 degrees."},
};

// Called by DirectSoundEnumerateA once per device. Returning TRUE asks for the next one; FALSE
// would end the list early.
BOOL CALLBACK LogSoundDevice(LPGUID /*pGuid*/, LPCSTR pszDescription, LPCSTR pszModule, LPVOID /*pContext*/)
{
    LogPrintf(&g_Log, " Sound device: %s\n", pszDescription != nullptr ? pszDescription : "");
    LogPrintf(&g_Log, " Device module: %s\n", pszModule != nullptr ? pszModule : "");
    return TRUE;
}

// Needs g_pDS to be set. A failing GetCaps is logged without ending the set-up, and the struct is
// cleared beforehand so that no figures from an earlier device are left in it.
void LogDeviceCaps()
{
    g_DeviceCaps = DSCAPS();
    // DirectSound checks the size field, so it has to be filled in before the call.
    g_DeviceCaps.dwSize = sizeof(DSCAPS);
    const HRESULT hr = g_pDS->GetCaps(&g_DeviceCaps);
    if (FAILED(hr))
        LogFailure("  GetSoundDeviceBufferCaps error: GetCaps returned %s\n", hr);
    LogPrintf(&g_Log, " Sound device parameters:\n");
    for (const auto& line : kCapabilityLines)
    {
        if (g_DeviceCaps.dwFlags & line.dwFlag)
            LogPrintf(&g_Log, "%s", line.pszText);
    }
    LogPrintf(&g_Log, "  supports sample rates from %u Hz to %u Hz\n", static_cast<unsigned>(g_DeviceCaps.dwMinSecondarySampleRate),
              static_cast<unsigned>(g_DeviceCaps.dwMaxSecondarySampleRate));
    LogPrintf(&g_Log, "  number of unallocated static buffers %u\n",
              static_cast<unsigned>(g_DeviceCaps.dwFreeHwMixingStaticBuffers));
    LogPrintf(&g_Log, "  maximum number of static buffers %u\n",
              static_cast<unsigned>(g_DeviceCaps.dwMaxHwMixingStaticBuffers));
    LogPrintf(&g_Log, "  number of unallocated 3-D buffers %u\n",
              static_cast<unsigned>(g_DeviceCaps.dwFreeHw3DStaticBuffers));
    LogPrintf(&g_Log, "  maximum number of static 3-D buffers %u\n",
              static_cast<unsigned>(g_DeviceCaps.dwMaxHw3DStaticBuffers));
}

// DirectSound counts Y up, the scene Z up.
D3DVECTOR ToDirectSoundAxes(const D3DVECTOR& v)
{
    // Swaps Y and Z: scene (1, 2, 3) becomes (1, 3, 2). The swap also reverses handedness and is
    // its own inverse.
    return D3DVECTOR{v.x, v.z, v.y};
}
} // namespace

WAVEFORMATEX PrimaryBufferFormat()
{
    WAVEFORMATEX format = {};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    // Channels times bytes per sample: 2 * 16 / 8 = 4. The byte rate below is 44100 * 4 = 176400,
    // so the fields must be changed together.
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
    return format;
}

HRESULT InitDirectSound(HWND hWnd)
{
    // Only a failed set-up is ever repeated: start again from nothing.
    ReleaseAndClear(g_pDSListener);
    // Released in reverse order of creation: the listener came from the buffer, the buffer from
    // the device.
    ReleaseAndClear(g_pDSBPrimary);
    ReleaseAndClear(g_pDS);

    // A thread that has already initialised COM gets S_FALSE, which passes the FAILED test, so a
    // repeated set-up goes on.
    HRESULT hr = CoInitialize(nullptr);
    if (FAILED(hr))
        return LogFailure("  InitDirectSound error: CoInitialize returned %s\n", hr);

    // Only for the log; the null GUID passed to DirectSoundCreate8 selects the default device
    // whatever is listed here.
    DirectSoundEnumerateA(LogSoundDevice, nullptr);

    hr = DirectSoundCreate8(nullptr, &g_pDS, nullptr);
    if (FAILED(hr))
    {
        g_pDS = nullptr;
        return LogFailure("  InitDirectSound error: DirectSoundCreate8 returned %s\n", hr);
    }

    LogDeviceCaps();
    LogPrintf(&g_Log, "%s\n", GetSoundDeviceSpeakerConfig().c_str());

    // Priority level is needed for SetFormat on the primary buffer further down; at normal level
    // DirectSound refuses it.
    hr = g_pDS->SetCooperativeLevel(hWnd, DSSCL_PRIORITY);
    if (FAILED(hr))
        return LogFailure("  InitDirectSound error: SetCooperativeLevel returned %s\n", hr);

    DSBUFFERDESC description = {};
    description.dwSize = sizeof(DSBUFFERDESC);
    // DSBCAPS_CTRL3D is what makes the listener interface available, so the retry below drops only
    // the volume flag. Size and format stay zero, as DirectSound demands for a primary buffer.
    description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D | DSBCAPS_CTRLVOLUME;
    hr = g_pDS->CreateSoundBuffer(&description, &g_pDSBPrimary, nullptr);
    if (FAILED(hr))
    {
        g_pDSBPrimary = nullptr;
        LogFailure("  InitDirectSound error: CreateSoundBuffer with DSBCAPS_CTRLVOLUME returned %s\n", hr);
        description.dwFlags = DSBCAPS_PRIMARYBUFFER | DSBCAPS_CTRL3D;
        hr = g_pDS->CreateSoundBuffer(&description, &g_pDSBPrimary, nullptr);
        if (FAILED(hr))
        {
            g_pDSBPrimary = nullptr;
            return LogFailure("  InitDirectSound error: CreateSoundBuffer returned %s\n", hr);
        }
    }

    hr = g_pDSBPrimary->QueryInterface(IID_IDirectSound3DListener, reinterpret_cast<void**>(&g_pDSListener));
    if (FAILED(hr))
    {
        g_pDSListener = nullptr;
        return LogFailure("  InitDirectSound error: QueryInterface( IID_IDirectSound3DListener8 ) returned %s\n", hr);
    }

    g_ListenerParameters = DS3DLISTENER();
    g_ListenerParameters.dwSize = sizeof(DS3DLISTENER);
    // Loads the listener's current values, so that the rolloff factor, which is not set elsewhere
    // here, goes back unchanged with each UpdateListener.
    g_pDSListener->GetAllParameters(&g_ListenerParameters);

    const WAVEFORMATEX format = PrimaryBufferFormat();
    hr = g_pDSBPrimary->SetFormat(&format);
    if (FAILED(hr))
        return LogFailure("  InitDirectSound error: SetFormat returned %s\n", hr);
    return S_OK;
}

HRESULT SetDistanceFactor(float fFactor)
{
    if (g_pDSListener == nullptr)
        return E_FAIL;
    const HRESULT hr = g_pDSListener->SetDistanceFactor(fFactor, DS3D_IMMEDIATE);
    if (FAILED(hr))
        LogFailure("  SetDistanceFactor error: SetDistanceFactor returned %s\n", hr);
    // Without this the next UpdateListener would send the previous factor again.
    g_ListenerParameters.flDistanceFactor = fFactor;
    return hr;
}

HRESULT UpdateListener(const D3DVECTOR& vPosition, const D3DVECTOR& vVelocity, const D3DVECTOR& vFront,
                       const D3DVECTOR& vTop, float fDopplerFactor)
{
    if (g_pDSListener == nullptr)
        return E_FAIL;
    g_ListenerParameters.dwSize = sizeof(DS3DLISTENER);
    g_ListenerParameters.vPosition = ToDirectSoundAxes(vPosition);
    g_ListenerParameters.vVelocity = ToDirectSoundAxes(vVelocity);
    g_ListenerParameters.vOrientFront = ToDirectSoundAxes(vFront);
    g_ListenerParameters.vOrientTop = ToDirectSoundAxes(vTop);
    g_ListenerParameters.flDopplerFactor = fDopplerFactor;
    // One call applies all fields together, with no separate commit. A failure is returned but not
    // logged here.
    return g_pDSListener->SetAllParameters(&g_ListenerParameters, DS3D_IMMEDIATE);
}

const DS3DLISTENER& GetListenerParameters()
{
    // A reference to the live copy, not a snapshot: its contents change with later updates.
    return g_ListenerParameters;
}

// Needs no device. For 0x000A0004 the low byte is 4, stereo, and bits 16-23 hold 10, so the result
// is the stereo text followed by the 10 degree sentence.
std::string DescribeSpeakerConfig(DWORD dwConfig)
{
    const DWORD dwArrangement = dwConfig & 0xFF;
    // The table has eight texts, so 0 to 7 are valid indexes and 8 or more gives the unknown text.
    if (dwArrangement >= sizeof(kSpeakerTexts) / sizeof(kSpeakerTexts[0]))
        return kUnknownSpeakers;
    std::string text = kSpeakerTexts[dwArrangement];
    if (dwArrangement == kStereo)
    {
        const DWORD dwDegrees = (dwConfig >> 16) & 0xFF;
        for (const auto& geometry : kGeometryTexts)
        {
            if (geometry.dwDegrees == dwDegrees)
                text += geometry.pszText;
        }
    }
    return text;
}

// Gives text in every case: a missing device or a failed query yields the unknown text, so
// InitDirectSound can log the result directly.
std::string GetSoundDeviceSpeakerConfig()
{
    if (g_pDS == nullptr)
        return kUnknownSpeakers;
    DWORD dwConfig = 0;
    const HRESULT hr = g_pDS->GetSpeakerConfig(&dwConfig);
    if (FAILED(hr))
    {
        LogFailure("  GetSoundDeviceSpeakerConfig error: GetSpeakerConfig returned %s\n", hr);
        return kUnknownSpeakers;
    }
    return DescribeSpeakerConfig(dwConfig);
}
