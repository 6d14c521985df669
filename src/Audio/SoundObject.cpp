// Stand-in for the audio engine's sound object: the fields and operations the application framework uses.
#include "Audio/SoundObject.h"

#include <algorithm>

#include "Utils/ErrorNames.h"
#include "Utils/Log.h"

SoundObject::CLoadingProgressHandler* SoundObject::s_pLoadingProgressHandler = nullptr;
std::vector<SoundObject*> g_SoundObjects;

namespace
{
const LONG kSilentVolume = DSBVOLUME_MIN; // -10000
}

SoundObject::SoundObject(const std::string& strName)
    : m_pBuffer(nullptr), m_p3DBuffer(nullptr), m_strName(strName), m_bPlaying(false), m_bStopped(true),
      m_bMuted(false), m_nVolume(100)
{
    g_SoundObjects.push_back(this);
}

SoundObject::~SoundObject()
{
    g_SoundObjects.erase(std::remove(g_SoundObjects.begin(), g_SoundObjects.end(), this), g_SoundObjects.end());
    if (m_p3DBuffer != nullptr)
        m_p3DBuffer->Release();
    if (m_pBuffer != nullptr)
        m_pBuffer->Release();
    m_p3DBuffer = nullptr;
    m_pBuffer = nullptr;
    m_strName.clear();
}

HRESULT SoundObject::SetVolume(int nVolume)
{
    m_nVolume = nVolume;
    if (m_pBuffer == nullptr)
        return E_FAIL;
    if (m_bMuted)
        return E_FAIL;
    const int nClamped = std::max(0, std::min(100, nVolume));
    const LONG hundredths = nClamped == 0 ? kSilentVolume : static_cast<LONG>((nClamped - 100) * 30);
    const HRESULT hr = m_pBuffer->SetVolume(hundredths);
    if (FAILED(hr))
    {
        LogPrintf(&g_Log, "  SoundObject::SetVolume error: SetVolume for %s returned %s\n", m_strName.c_str(),
                  GetErrorName(hr));
    }
    return hr;
}

void SoundObject::Stop()
{
    if (m_pBuffer == nullptr)
        return;
    if (!m_bStopped)
        m_pBuffer->Stop();
    m_pBuffer->SetCurrentPosition(0);
    m_bPlaying = false;
    m_bStopped = true;
}

void SoundObject::Update() {}

void ToggleMuteAllSounds()
{
    for (SoundObject* pSound : g_SoundObjects)
    {
        if (pSound->m_bMuted)
        {
            pSound->m_bMuted = false;
            pSound->SetVolume(pSound->m_nVolume);
        }
        else
        {
            if (pSound->m_pBuffer != nullptr)
                pSound->m_pBuffer->SetVolume(kSilentVolume);
            pSound->m_bMuted = true;
        }
    }
}
