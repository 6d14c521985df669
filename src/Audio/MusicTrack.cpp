// Dispatch of the music track's operations to its back-end. The audio
// library has one volume for all its streams, so a library track sets that,
// and its mute is shared by the library tracks.
#include "Audio/MusicTrack.h"

#include "Audio/AudioLibrary.h"
#include "Audio/DirectShowObject.h"
#include "Audio/DirectSoundStream.h"
#include "Audio/MusicFileCheck.h"
#include "Audio/OggStream.h"
#include "Audio/SoundObject.h"
#include "Audio/SoundResource.h"
#include "Utils/Log.h"

// The kept volume counts only while the muted count is above 0: the 0 to 1 step stores it and the
// 1 to 0 step hands it back to the library.
int CMusicTrack::s_nLibraryMutedTracks = 0;
int CMusicTrack::s_nLibraryVolume = 0;

CMusicTrack::CMusicTrack()
    : m_pSoundObject(nullptr), m_pDirectShowObject(nullptr), m_pOggStream(nullptr), m_hLibraryStream(0),
      m_nLibraryVolume(0), m_bLibraryMuted(false), m_nMinVolume(0), m_nMaxVolume(100), m_nVolume(100),
      m_bOpenWhenPlayed(false), m_bUnplayable(false), m_wResourceId(0), m_nKind(0), m_bVolumeGiven(false), m_bMuted(false)
{
}

// Only stores the description. A back-end that is already open goes on with the old music; the new
// values are read by the next OpenBackEnd.
void CMusicTrack::Describe(const std::string& strName, WORD wResourceId, int nKind)
{
    m_strName = strName;
    m_wResourceId = wResourceId;
    m_nKind = nKind;
}

bool CMusicTrack::IsOpen() const
{
    return m_pSoundObject != nullptr || m_pDirectShowObject != nullptr || m_pOggStream != nullptr ||
           m_hLibraryStream != 0;
}

// A track that is already open is left as it is and counts as success, whatever bUseLibrary says.
// The old failure text is cleared first, so it is empty after any successful call.
bool CMusicTrack::Open(bool bUseLibrary)
{
    m_strOpenFailure.clear();
    if (IsOpen())
        return true;
    if (!OpenBackEnd(bUseLibrary))
    {
        // The reason is taken before Close, which deletes the DirectShow object holding the result
        // code that WhyNotOpened reads.
        m_strOpenFailure = WhyNotOpened();
        CMusicTrack::Close(); // whatever was built
        return false;
    }
    // m_nVolume is already mapped into the track's range, so it goes straight to the back-end;
    // SetVolume would map it a second time. The volume is set before the mute, so that a library
    // track that is the first to mute reads it back as the one to keep.
    if (m_bVolumeGiven)
        SetBackEndVolume(m_nVolume);
    // The new back-end starts unmuted, so one toggle brings it in line with m_bMuted. ToggleMute
    // would also flip m_bMuted and lose the state being restored.
    if (m_bMuted)
        ToggleBackEndMute();
    return true;
}

std::string CMusicTrack::WhyNotOpened() const
{
    // A file that is not there, or empty, is told as such; the back-ends'
    // own lines give only an error code.
    if (!FindSoundResource(m_wResourceId, m_strName.c_str()).bFound)
    {
        const std::string strProblem = MusicFileProblem(m_strName);
        if (!strProblem.empty())
            return strProblem;
    }
    if (m_nKind == 1)
        return "it is not an Ogg Vorbis file that can be played";
    if (m_nKind != 2)
        return "it is not a WAVE sound that can be played";
    // There is no DirectShow object when OpenBackEnd gave up on a resource without data before
    // reaching that back-end; E_FAIL stands in for its result.
    const HRESULT hr = m_pDirectShowObject != nullptr ? m_pDirectShowObject->GetOpenResult() : E_FAIL;
    // Eight hex digits and the terminator are the most a 32-bit code needs: E_FAIL gives
    // "80004005".
    char szCode[16];
    wsprintfA(szCode, "%x", static_cast<unsigned>(hr));
    return std::string("DirectShow cannot play it (error ") + szCode + ")";
}

// Tries the library with the resource, then the library with the name as a file, then the back-end
// of the track's kind. Each object is stored in its member before it is opened, so after a failure
// WhyNotOpened can question it and Close can delete it. At most one back-end is set, which the
// if/else chains of the other methods rely on.
bool CMusicTrack::OpenBackEnd(bool bUseLibrary)
{
    if (bUseLibrary)
    {
        const SoundResource resource = FindSoundResource(m_wResourceId, m_strName.c_str());
        if (resource.bFound)
        {
            // A resource that is found but gives no data ends the attempt; neither the file nor
            // the kind's own back-end is tried.
            if (resource.pData == nullptr)
            {
                LogPrintf(&g_Log, "  CMusicPlayer::AddTrack::LockResource error: returned NULL\n");
                return false;
            }
            // The library reads the mapped resource in place; it stays mapped.
            m_hLibraryStream = g_AudioLibrary.BASS_StreamCreateFile(TRUE, resource.pData, 0, resource.dwSize, 0);
        }
        if (m_hLibraryStream == 0)
        {
            // Reached when there is no such resource, or when the library could not play it.
            // Length 0 means the whole file.
            m_hLibraryStream = g_AudioLibrary.BASS_StreamCreateFile(FALSE, m_strName.c_str(), 0, 0, 0);
            if (m_hLibraryStream == 0)
                LogPrintf(&g_Log, "BASS_StreamCreateFile FAILED with error: %d!\n",
                          g_AudioLibrary.BASS_ErrorGetCode != nullptr ? g_AudioLibrary.BASS_ErrorGetCode() : 0);
        }
        if (m_hLibraryStream != 0)
            return true;
    }
    if (m_nKind == 2)
    {
        m_pDirectShowObject = new DirectShowObject();
        return m_pDirectShowObject->Open(m_strName.c_str());
    }
    if (m_nKind == 1)
    {
        m_pOggStream = new COggStream();
        return m_pOggStream->Init() && m_pOggStream->Open(m_wResourceId, m_strName.c_str());
    }
    // Kind 0 and every number other than 1 and 2 end up here.
    m_pSoundObject = new SoundObject();
    return SUCCEEDED(m_pSoundObject->Create(m_wResourceId, m_strName.c_str(), m_nKind));
}

CMusicTrack::~CMusicTrack()
{
    CMusicTrack::Close();
}

// The range 0..100 returns the percentage untouched, free of rounding. Otherwise, 25 percent of
// the range 0..50 is 12.5 and is cut to 12. Nothing is clamped: a percentage outside 0..100 gives
// a volume outside the range.
int CMusicTrack::MapVolume(int nPercent, int nMinimum, int nMaximum)
{
    if (nMinimum == 0 && nMaximum == 100)
        return nPercent;
    return static_cast<int>(static_cast<float>(nMaximum - nMinimum) * (static_cast<float>(nPercent) * 0.01f) +
                            static_cast<float>(nMinimum));
}

void CMusicTrack::Start(bool bLoop)
{
    if (m_pSoundObject != nullptr)
        m_pSoundObject->PlayBuffer(bLoop);
    else if (m_pDirectShowObject != nullptr)
        m_pDirectShowObject->Play(bLoop);
    else if (m_pOggStream != nullptr)
        m_pOggStream->Play(bLoop);
    else if (m_hLibraryStream != 0)
    {
        // The last argument is the mask of flags to change, so only the loop flag is set or
        // cleared and the stream's others stay. It is set on every start, as the same stream may
        // have looped before.
        g_AudioLibrary.BASS_ChannelFlags(m_hLibraryStream, bLoop ? kAudioLibraryLoop : 0, kAudioLibraryLoop);
        // TRUE restarts the stream from its beginning.
        g_AudioLibrary.BASS_ChannelPlay(m_hLibraryStream, TRUE);
    }
}

void CMusicTrack::Stop()
{
    if (m_pSoundObject != nullptr)
        m_pSoundObject->Stop();
    else if (m_pDirectShowObject != nullptr)
        m_pDirectShowObject->Stop();
    else if (m_pOggStream != nullptr)
        m_pOggStream->Stop();
    else if (m_hLibraryStream != 0)
        g_AudioLibrary.BASS_ChannelStop(m_hLibraryStream);
}

bool CMusicTrack::IsPlaying()
{
    if (m_pSoundObject != nullptr)
    {
        // A missing buffer or a failed status query counts as not playing.
        DWORD dwStatus = 0;
        return m_pSoundObject->m_pDSBuffer != nullptr &&
               SUCCEEDED(m_pSoundObject->m_pDSBuffer->GetStatus(&dwStatus)) && (dwStatus & DSBSTATUS_PLAYING) != 0;
    }
    if (m_pDirectShowObject != nullptr)
        return m_pDirectShowObject->GetState() == DirectShowObject::STATE_PLAYING;
    if (m_pOggStream != nullptr)
        return m_pOggStream->IsPlaying();
    if (m_hLibraryStream != 0)
        return g_AudioLibrary.BASS_ChannelIsActive(m_hLibraryStream) == kAudioLibraryActivePlaying;
    return false;
}

// The range is applied here, so a later change of m_nMinVolume or m_nMaxVolume has no effect until
// the next call. On a closed track the volume is only remembered, and Open hands it on.
void CMusicTrack::SetVolume(int nPercent)
{
    m_nVolume = MapVolume(nPercent, m_nMinVolume, m_nMaxVolume);
    m_bVolumeGiven = true;
    SetBackEndVolume(m_nVolume);
}

void CMusicTrack::SetBackEndVolume(int nVolume)
{
    if (m_pSoundObject != nullptr)
        m_pSoundObject->SetVolume(nVolume);
    else if (m_pDirectShowObject != nullptr)
        m_pDirectShowObject->SetVolume(nVolume);
    else if (m_pOggStream != nullptr)
    {
        if (m_pOggStream->GetStream() != nullptr)
            m_pOggStream->GetStream()->SetVolume(nVolume);
    }
    else if (m_hLibraryStream != 0)
    {
        // While this track is muted the new volume is only kept for the unmute; setting it in the
        // library would end the silence. The library counts in hundredths of a percent, so 50
        // becomes 5000.
        if (m_bLibraryMuted)
            m_nLibraryVolume = s_nLibraryVolume = nVolume * 100;
        else
            g_AudioLibrary.BASS_SetConfig(kAudioLibraryStreamVolume, static_cast<DWORD>(nVolume * 100));
    }
}

void CMusicTrack::ToggleMute()
{
    m_bMuted = !m_bMuted;
    ToggleBackEndMute();
}

void CMusicTrack::ToggleBackEndMute()
{
    if (m_pSoundObject != nullptr)
        m_pSoundObject->ToggleMute();
    else if (m_pDirectShowObject != nullptr)
        m_pDirectShowObject->ToggleMute();
    else if (m_pOggStream != nullptr)
    {
        if (m_pOggStream->GetStream() != nullptr)
            m_pOggStream->GetStream()->ToggleMute();
    }
    else if (m_hLibraryStream != 0)
    {
        // One volume serves every library stream: the first track to mute
        // keeps it, the last to unmute gives it back. Each track keeping
        // and restoring it on its own would keep the silence of the track
        // muted before it, and unmuting would leave the music silent.
        if (m_bLibraryMuted)
        {
            m_bLibraryMuted = false;
            // With tracks A and B muted at volume 7000, unmuting A takes the count from 2 to 1 and
            // the library stays silent; unmuting B takes it to 0 and sets 7000 again.
            if (--s_nLibraryMutedTracks == 0)
                g_AudioLibrary.BASS_SetConfig(kAudioLibraryStreamVolume, static_cast<DWORD>(s_nLibraryVolume));
        }
        else
        {
            // Only the step from 0 to 1 reads the library's volume. A later track would read the 0
            // set here and overwrite the volume to give back.
            if (s_nLibraryMutedTracks++ == 0)
            {
                s_nLibraryVolume = static_cast<int>(g_AudioLibrary.BASS_GetConfig(kAudioLibraryStreamVolume));
                g_AudioLibrary.BASS_SetConfig(kAudioLibraryStreamVolume, 0);
            }
            m_nLibraryVolume = s_nLibraryVolume;
            m_bLibraryMuted = true;
        }
    }
}

namespace
{
// Seconds of a byte count of a library stream; 0 for its error value and for
// anything not above 0.
float LibrarySeconds(DWORD hStream, AUDIOQWORD qwBytes)
{
    if (qwBytes == kAudioLibraryError)
        return 0.0f;
    const double dSeconds = g_AudioLibrary.BASS_ChannelBytes2Seconds(hStream, qwBytes);
    return dSeconds > 0.0 ? static_cast<float>(dSeconds) : 0.0f;
}
} // namespace

// A static sound buffer has no branch here, so its position is 0 even while it plays, although
// GetDuration knows its length.
float CMusicTrack::GetPosition()
{
    if (m_pDirectShowObject != nullptr)
        return static_cast<float>(m_pDirectShowObject->GetPosition());
    if (m_pOggStream != nullptr)
        return static_cast<float>(m_pOggStream->GetPosition());
    if (m_hLibraryStream != 0)
        return LibrarySeconds(m_hLibraryStream,
                              g_AudioLibrary.BASS_ChannelGetPosition(m_hLibraryStream, kAudioLibraryPositionBytes));
    return 0.0f;
}

float CMusicTrack::GetDuration()
{
    if (m_pSoundObject != nullptr)
        return m_pSoundObject->m_fLength;
    if (m_pDirectShowObject != nullptr)
        return static_cast<float>(m_pDirectShowObject->GetDuration());
    if (m_pOggStream != nullptr)
        return static_cast<float>(m_pOggStream->GetDuration());
    if (m_hLibraryStream != 0)
        return LibrarySeconds(m_hLibraryStream,
                              g_AudioLibrary.BASS_ChannelGetLength(m_hLibraryStream, kAudioLibraryPositionBytes));
    return 0.0f;
}

// Each member is cleared once released, so a second call, such as the destructor's, does nothing.
// Name, kind, volume and mute are kept for the next Open.
void CMusicTrack::Close()
{
    if (m_pSoundObject != nullptr)
    {
        m_pSoundObject->Stop();
        delete m_pSoundObject;
        m_pSoundObject = nullptr;
    }
    if (m_pDirectShowObject != nullptr)
    {
        m_pDirectShowObject->Stop();
        m_pDirectShowObject->Close();
        delete m_pDirectShowObject;
        m_pDirectShowObject = nullptr;
    }
    if (m_pOggStream != nullptr)
    {
        m_pOggStream->Stop();
        delete m_pOggStream;
        m_pOggStream = nullptr;
    }
    if (m_hLibraryStream != 0)
    {
        // The order of the tests matters: an unmuted track must not touch the count, and a muted
        // one must leave it even when the library's function is null. Otherwise the count would
        // never return to 0 and the volume would not come back.
        if (m_bLibraryMuted && --s_nLibraryMutedTracks == 0 && g_AudioLibrary.BASS_SetConfig != nullptr)
            g_AudioLibrary.BASS_SetConfig(kAudioLibraryStreamVolume, static_cast<DWORD>(s_nLibraryVolume));
        // m_bMuted stays set, so the next Open mutes the new stream and counts it afresh.
        m_bLibraryMuted = false;
        if (g_AudioLibrary.BASS_ChannelStop != nullptr)
            g_AudioLibrary.BASS_ChannelStop(m_hLibraryStream);
        if (g_AudioLibrary.BASS_StreamFree != nullptr)
            g_AudioLibrary.BASS_StreamFree(m_hLibraryStream);
        m_hLibraryStream = 0;
    }
}
