// DirectShow back-end. The worker waits on the graph's event handle together
// with its stop event and a park request, so closing or stopping a track never
// waits for the end of a file.
#include "Audio/DirectShowObject.h"

#include <evcode.h>
#include <uuids.h>

#include "Audio/VolumeScale.h"
#include "Utils/ComRelease.h"
#include "Utils/Log.h"

namespace
{
const int kMaxPathCharacters = 260;

// A time of the graph in seconds; 0 without a graph or when the call fails
// (logged under the call's name).
template <class Read>
double ReadSeconds(IMediaPosition* pPosition, const char* pszCall, Read read)
{
    if (pPosition == nullptr)
        return 0.0;
    REFTIME fSeconds = 0.0;
    const HRESULT hr = read(pPosition, &fSeconds);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "%s FAILED: %x\n", pszCall, static_cast<unsigned>(hr));
        return 0.0;
    }
    return fSeconds;
}
} // namespace

DirectShowObject::DirectShowObject()
    : m_pGraphBuilder(nullptr), m_pMediaControl(nullptr), m_pMediaPosition(nullptr), m_pMediaEvent(nullptr),
      m_pBasicAudio(nullptr), m_bLoop(false), m_nState(STATE_NOT_OPENED),
      m_hParkRequest(CreateEventA(nullptr, FALSE, FALSE, nullptr)), m_hrOpen(S_OK)
{
}

DirectShowObject::~DirectShowObject()
{
    Close();
    CloseHandle(m_hParkRequest);
}

bool DirectShowObject::Open(const char* pszPath)
{
    m_strPath = pszPath != nullptr ? pszPath : "";
    HRESULT hr = m_hrOpen = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                                  reinterpret_cast<void**>(&m_pGraphBuilder));
    if (FAILED(hr))
    {
        m_pGraphBuilder = nullptr;
        LogPrintf(&g_Log, "CoCreateInstance(CLSID_FilterGraph) FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }

    const struct
    {
        const IID& iid;
        void** ppInterface;
        const char* pszFailure;
    } interfaces[] = {
        {IID_IMediaControl, reinterpret_cast<void**>(&m_pMediaControl),
         "m_pGraphBuilder->QueryInterface(IID_IMediaControl) FAILED: %x\n"},
        {IID_IMediaEvent, reinterpret_cast<void**>(&m_pMediaEvent),
         "m_pGraphBuilder->QueryInterface(IID_IMediaEvent) FAILED: %x\n"},
        {IID_IMediaPosition, reinterpret_cast<void**>(&m_pMediaPosition),
         "m_pGraphBuilder->QueryInterface(IID_IMediaPosition) FAILED: %x\n"},
        {IID_IBasicAudio, reinterpret_cast<void**>(&m_pBasicAudio),
         "m_pGraphBuilder->QueryInterface(IID_IBasicAudio) FAILED: %x\n"},
    };
    for (const auto& entry : interfaces)
    {
        hr = m_pGraphBuilder->QueryInterface(entry.iid, entry.ppInterface);
        if (FAILED(hr))
        {
            *entry.ppInterface = nullptr;
            LogPrintf(&g_Log, entry.pszFailure, static_cast<unsigned>(hr));
        }
    }
    m_nState = STATE_STOPPED;

    WCHAR wszPath[kMaxPathCharacters + 1];
    if (pszPath == nullptr ||
        MultiByteToWideChar(CP_ACP, 0, pszPath, -1, wszPath, kMaxPathCharacters + 1) == 0)
    {
        m_hrOpen = HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
        LogPrintf(&g_Log, "m_pGraphBuilder->RenderFile FAILED: %x\n", static_cast<unsigned>(m_hrOpen));
        return false;
    }
    hr = m_hrOpen = m_pGraphBuilder->RenderFile(wszPath, nullptr);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pGraphBuilder->RenderFile FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }

    // A file with a video stream must not open a window of its own.
    IVideoWindow* pVideoWindow = nullptr;
    if (SUCCEEDED(m_pGraphBuilder->QueryInterface(IID_IVideoWindow, reinterpret_cast<void**>(&pVideoWindow))))
    {
        pVideoWindow->put_AutoShow(0 /* OAFALSE */);
        pVideoWindow->Release();
    }
    return true;
}

void DirectShowObject::AttachGraph(const char* pszPath, IMediaControl* pControl, IMediaEvent* pEvent)
{
    m_strPath = pszPath;
    m_pMediaControl = pControl;
    m_pMediaEvent = pEvent;
    if (pControl != nullptr)
        pControl->AddRef();
    if (pEvent != nullptr)
        pEvent->AddRef();
    m_nState = STATE_STOPPED;
}

void DirectShowObject::Play(bool bLoop)
{
    if (m_pMediaControl == nullptr)
        return;
    if (m_nState == STATE_PLAYING)
        Stop();
    const HRESULT hr = m_pMediaControl->Run();
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pMediaControl->Run FAILED: %x\n", static_cast<unsigned>(hr));
        return;
    }
    m_bLoop = bLoop;
    m_nState = STATE_PLAYING;
    ResetEvent(m_hParkRequest); // a stop before this play is over
    ResumeWorker();
}

bool DirectShowObject::Stop()
{
    if (m_pMediaControl == nullptr)
        return false;
    if (m_nState != STATE_PLAYING)
        return true;
    const HRESULT hr = m_pMediaControl->Stop();
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pMediaControl->Stop FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    Rewind();
    m_nState = STATE_STOPPED;
    SetEvent(m_hParkRequest);
    return true;
}

bool DirectShowObject::Rewind()
{
    if (m_pMediaPosition == nullptr)
        return false;
    const HRESULT hr = m_pMediaPosition->put_CurrentPosition(0.0);
    if (FAILED(hr))
        LogPrintf(&g_Log, "m_pMediaPosition->put_CurrentPosition FAILED: %x\n", static_cast<unsigned>(hr));
    return true;
}

bool DirectShowObject::SetVolume(int nPercent)
{
    if (m_pBasicAudio == nullptr)
        return false;
    if (m_Mute.KeepWhileMuted(nPercent))
        return true;
    const HRESULT hr = m_pBasicAudio->put_Volume(PercentToHundredthsOfDecibel(nPercent));
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pBasicAudio->put_Volume FAILED: %x\n", static_cast<unsigned>(hr));
        return false;
    }
    return true;
}

int DirectShowObject::GetVolume()
{
    if (m_pBasicAudio == nullptr)
        return 0;
    long nVolume = 0;
    const HRESULT hr = m_pBasicAudio->get_Volume(&nVolume);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pBasicAudio->get_Volume FAILED: %x\n", static_cast<unsigned>(hr));
        nVolume = 0;
    }
    return HundredthsOfDecibelToPercent(nVolume);
}

void DirectShowObject::ToggleMute()
{
    m_Mute.Toggle(*this);
}

void DirectShowObject::Close()
{
    if (m_nState == STATE_PLAYING)
        Stop();
    EndThread();
    ReleaseAndClear(m_pBasicAudio);
    ReleaseAndClear(m_pMediaPosition);
    ReleaseAndClear(m_pMediaEvent);
    ReleaseAndClear(m_pMediaControl);
    ReleaseAndClear(m_pGraphBuilder);
    m_nState = STATE_NOT_OPENED;
}

double DirectShowObject::GetPosition()
{
    return ReadSeconds(m_pMediaPosition, "m_pMediaPosition->get_CurrentPosition",
                       [](IMediaPosition* pPosition, REFTIME* pSeconds)
                       { return pPosition->get_CurrentPosition(pSeconds); });
}

double DirectShowObject::GetDuration()
{
    return ReadSeconds(m_pMediaPosition, "m_pMediaPosition->get_Duration",
                       [](IMediaPosition* pPosition, REFTIME* pSeconds) { return pPosition->get_Duration(pSeconds); });
}

void DirectShowObject::ReadGraphEvents(bool* pbComplete, HRESULT* phrAbort)
{
    long nCode = 0;
    LONG_PTR nParam1 = 0;
    LONG_PTR nParam2 = 0;
    // Taking every waiting event resets the graph's event handle.
    while (m_pMediaEvent->GetEvent(&nCode, &nParam1, &nParam2, 0) == S_OK)
    {
        if (nCode == EC_COMPLETE)
            *pbComplete = true;
        else if (nCode == EC_ERRORABORT || nCode == EC_USERABORT)
            *phrAbort = nCode == EC_ERRORABORT && FAILED(static_cast<HRESULT>(nParam1)) ? static_cast<HRESULT>(nParam1)
                                                                                     : E_ABORT;
        m_pMediaEvent->FreeEventParams(nCode, nParam1, nParam2);
    }
}

bool DirectShowObject::ParkUntilPlaying()
{
    // A resume left over from an earlier play (or a play and stop that came
    // before the worker looked) wakes the park once too often: only a play
    // that still stands lets the worker watch the graph again.
    while (m_nState != STATE_PLAYING)
    {
        if (!Park())
            return false;
    }
    return true;
}

void DirectShowObject::EndPlayback()
{
    if (m_pMediaControl != nullptr && m_nState != STATE_STOPPED)
    {
        const HRESULT hr = m_pMediaControl->Stop();
        if (FAILED(hr))
        {
            LogPrintf(&g_Log, "m_pMediaControl->Stop FAILED: %x\n", static_cast<unsigned>(hr));
            return;
        }
    }
    Rewind();
    m_nState = STATE_STOPPED;
}

DWORD DirectShowObject::Run()
{
    if (m_pMediaEvent == nullptr)
        return 1;
    OAEVENT hGraphEvent = 0;
    HRESULT hr = m_pMediaEvent->GetEventHandle(&hGraphEvent);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "m_pMediaEvent->WaitForCompletion FAILED: %x\n", static_cast<unsigned>(hr));
        return 1;
    }
    // The worker lives as long as the object: it parks between plays and
    // ends only when the object is closed, so every play of the track is
    // seen to its end.
    for (;;)
    {
        if (!ParkUntilPlaying())
            return 0;
        HANDLE handles[3] = {GetStopEvent(), m_hParkRequest, reinterpret_cast<HANDLE>(hGraphEvent)};
        const DWORD dwWait = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
        if (dwWait == WAIT_OBJECT_0 || IsStopRequested())
            return 0;
        if (dwWait == WAIT_OBJECT_0 + 1)
            continue; // stopped: park until the next play
        if (dwWait != WAIT_OBJECT_0 + 2)
        {
            LogPrintf(&g_Log, "m_pMediaEvent->WaitForCompletion FAILED: %x\n",
                      static_cast<unsigned>(HRESULT_FROM_WIN32(GetLastError())));
            return 1;
        }

        bool bComplete = false;
        HRESULT hrAbort = S_OK;
        ReadGraphEvents(&bComplete, &hrAbort);
        if (FAILED(hrAbort))
        {
            // A decoder that fails part-way: the file is over for us, so
            // that whoever waits for its end moves on.
            LogPrintf(&g_Log, "DirectShow: playing \"%s\" stopped by an error: %x\n", m_strPath.c_str(),
                      static_cast<unsigned>(hrAbort));
            EndPlayback();
            continue;
        }
        if (!bComplete)
            continue;

        Rewind();
        if (!m_bLoop && m_nState != STATE_STOPPED)
            EndPlayback(); // a running graph plays on from the start when looping
    }
}
