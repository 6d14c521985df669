// The music player's command queue. A start queues a barrier and a short
// program of commands (volume low, start, volume high, wait, stop, next ...);
// Update works the commands off and holds in the waiting states until their
// condition is met, one frame at a time. Beyond the plain queue: a round
// through the playlist in which no track started (every file failing) is
// not repeated at once but after a pause, so a broken list does not open
// files on every frame. The next track's commands are queued for the running
// Update rather than started by a nested Play, so one failing track costs one
// frame and a long list of them cannot exhaust the stack. A playlist's track
// is opened when it is about to start and closed once stopped, so a list of
// thousands of files holds the threads and buffers of one; an entry that
// cannot be opened is logged once and passed over for the rest of the run.
#include "Audio/MusicPlayer.h"

#include "Audio/AudioLibrary.h"
#include "Audio/MusicFileCheck.h"
#include "Utils/Log.h"
#include "Utils/Timer.h"

namespace
{
const float kFadeInSeconds = 1.0f;
const float kFadeOutSeconds = 2.0f;

// The commands that Play queues behind its barrier, by fade and loop.
const std::vector<int> kPlayLooped = {CMusicPlayer::CMD_LOW_VOLUME, CMusicPlayer::CMD_START_LOOPED,
                                      CMusicPlayer::CMD_HIGH_VOLUME};
const std::vector<int> kPlayOnce = {CMusicPlayer::CMD_LOW_VOLUME,  CMusicPlayer::CMD_START_ONCE,
                                    CMusicPlayer::CMD_HIGH_VOLUME, CMusicPlayer::CMD_WAIT_FOR_END,
                                    CMusicPlayer::CMD_STOP,        CMusicPlayer::CMD_NEXT_TRACK};
const std::vector<int> kFadeLooped = {CMusicPlayer::CMD_LOW_VOLUME, CMusicPlayer::CMD_START_LOOPED,
                                      CMusicPlayer::CMD_FADE_IN, CMusicPlayer::CMD_HIGH_VOLUME,
                                      CMusicPlayer::CMD_WAIT_FOR_FADE_OUT_TIME};
const std::vector<int> kFadeOnce = {CMusicPlayer::CMD_LOW_VOLUME,  CMusicPlayer::CMD_START_ONCE,
                                    CMusicPlayer::CMD_FADE_IN,     CMusicPlayer::CMD_HIGH_VOLUME,
                                    CMusicPlayer::CMD_WAIT_FOR_FADE_OUT_TIME, CMusicPlayer::CMD_FADE_OUT,
                                    CMusicPlayer::CMD_LOW_VOLUME,  CMusicPlayer::CMD_STOP,
                                    CMusicPlayer::CMD_NEXT_TRACK};

CTimer* ClockOrGlobal(CTimer* pClock)
{
    return pClock != nullptr ? pClock : GetGlobalTimer();
}
} // namespace

CMusicPlayer::CMusicPlayer() : CMusicPlayer(nullptr, std::string()) {}

CMusicPlayer::CMusicPlayer(CTimer* pClock, const std::string& strLibraryFolder)
    : m_hLibrary(nullptr), m_bLibraryUsable(false), m_bFlush(false), m_nState(0), m_nCurrentTrack(-1),
      m_nPlayingTrack(-1), m_bLoop(false), m_bFade(false), m_pClock(ClockOrGlobal(pClock)),
      m_FadeInTimer(1.0f, 0.0, m_pClock), m_FadeOutTimer(1.0f, 0.0, m_pClock), m_fFadeInTime(kFadeInSeconds),
      m_fFadeOutTime(kFadeOutSeconds), m_nHighVolume(100), m_nLowVolume(0), m_bRoundStarted(false),
      m_bRetryLogged(false), m_dRetryAt(-1.0)
{
    m_bLibraryUsable = BindAudioLibrary(strLibraryFolder, &m_hLibrary);
}

CMusicPlayer::~CMusicPlayer()
{
    Stop();
    for (CMusicTrack* pTrack : m_Tracks)
    {
        pTrack->Close();
        delete pTrack;
    }
    m_Tracks.clear();
    if (m_bLibraryUsable)
        UnbindAudioLibrary(m_hLibrary);
    m_Queue.clear();
}

bool CMusicPlayer::AddTrack(const std::string& strName, WORD wResourceId, int nKind, int nMinVolume, int nMaxVolume)
{
    CMusicTrack* pTrack = new CMusicTrack();
    pTrack->Describe(strName, wResourceId, nKind);
    if (!pTrack->Open(m_bLibraryUsable))
    {
        LogSkippedMusic(strName, pTrack->GetOpenFailure());
        delete pTrack; // closes what was built
        return false;
    }
    AppendTrack(pTrack, nMinVolume, nMaxVolume);
    return true;
}

void CMusicPlayer::AddTrackOpenedWhenPlayed(const std::string& strName, WORD wResourceId, int nKind, int nMinVolume,
                                            int nMaxVolume)
{
    CMusicTrack* pTrack = new CMusicTrack();
    pTrack->Describe(strName, wResourceId, nKind);
    pTrack->m_bOpenWhenPlayed = true;
    AppendTrack(pTrack, nMinVolume, nMaxVolume);
}

void CMusicPlayer::AppendTrack(CMusicTrack* pTrack, int nMinVolume, int nMaxVolume)
{
    pTrack->m_nMinVolume = nMinVolume;
    pTrack->m_nMaxVolume = nMaxVolume;
    pTrack->SetVolume(0); // every track starts silent
    m_Tracks.push_back(pTrack);
}

void CMusicPlayer::Push(int nCode, bool bBarrier)
{
    m_Queue.emplace_back(nCode, bBarrier ? 1 : 0);
    if (!bBarrier)
        return;
    while (!m_Queue.empty() && m_Queue.front().second == 0)
        m_Queue.erase(m_Queue.begin());
    m_bFlush = true;
}

void CMusicPlayer::Take()
{
    const int nCode = m_Queue.front().first;
    m_Queue.erase(m_Queue.begin());
    m_bFlush = !m_Queue.empty() && m_Queue.front().second != 0;
    m_nState = nCode;
}

std::vector<int> CMusicPlayer::GetQueuedCommands() const
{
    std::vector<int> codes;
    for (const auto& entry : m_Queue)
        codes.push_back(entry.first);
    return codes;
}

CMusicTrack* CMusicPlayer::PlayingTrack() const
{
    return m_nPlayingTrack >= 0 && static_cast<size_t>(m_nPlayingTrack) < m_Tracks.size() ? m_Tracks[m_nPlayingTrack]
                                                                                             : nullptr;
}

void CMusicPlayer::Play(bool bLoop, bool bFade)
{
    if (m_Tracks.empty())
    {
        Update();
        return;
    }
    if (m_nCurrentTrack == -1)
        m_nCurrentTrack = 0;
    m_bLoop = bLoop;
    m_bFade = bFade;
    QueueProgram();
    Update();
}

void CMusicPlayer::QueueProgram()
{
    Push(CMD_IDLE, true);
    const std::vector<int>& program =
        m_bFade ? (m_bLoop ? kFadeLooped : kFadeOnce) : (m_bLoop ? kPlayLooped : kPlayOnce);
    for (int nCode : program)
        Push(nCode, false);
}

void CMusicPlayer::Stop()
{
    if (m_nState != CMD_WAIT_FOR_END && m_nState != CMD_WAIT_FOR_FADE_OUT_TIME)
        return;
    Push(CMD_IDLE, true);
    Push(CMD_STOP, false);
    Update();
}

void CMusicPlayer::Execute()
{
    CMusicTrack* pPlaying = PlayingTrack();
    switch (m_nState)
    {
    case CMD_STOP:
        if (pPlaying != nullptr)
        {
            pPlaying->Stop();
            if (pPlaying->m_bOpenWhenPlayed && pPlaying->IsOpen())
                pPlaying->Close(); // its threads and buffers go until its next turn
        }
        m_nPlayingTrack = -1;
        break;
    case CMD_START_ONCE:
    case CMD_START_LOOPED:
        m_nPlayingTrack = m_nCurrentTrack;
        pPlaying = PlayingTrack();
        if (pPlaying != nullptr && OpenForPlay(pPlaying))
        {
            LogPrintf(&g_Log, "Music: playing \"%s\"\n", pPlaying->GetName().c_str());
            pPlaying->Start(m_nState == CMD_START_LOOPED);
            if (pPlaying->IsPlaying())
                m_bRoundStarted = true;
        }
        break;
    case CMD_LOW_VOLUME:
        if (pPlaying != nullptr)
            pPlaying->SetVolume(m_nLowVolume);
        break;
    case CMD_HIGH_VOLUME:
        if (pPlaying != nullptr)
            pPlaying->SetVolume(m_nHighVolume);
        break;
    case CMD_FADE_OUT:
        m_FadeOutTimer.SetTime(0.0f);
        return; // stays fading
    case CMD_FADE_IN:
        m_FadeInTimer.SetTime(0.0f);
        return;
    case CMD_NEXT_TRACK:
        // Entries found unplayable are passed over without a frame each.
        for (size_t n = 0; n < m_Tracks.size(); ++n)
        {
            AdvanceCurrentTrack();
            if (!m_Tracks[static_cast<size_t>(m_nCurrentTrack)]->m_bUnplayable)
                break;
        }
        m_nState = CMD_IDLE;
        // The next track's commands; the running Update works them off, so a
        // long list of failing files never nests one start inside another.
        if (m_Queue.empty() && m_dRetryAt < 0.0)
            QueueProgram();
        return;
    case CMD_WAIT_FOR_END:
    case CMD_WAIT_FOR_FADE_OUT_TIME:
        return; // the waits
    default:
        break;
    }
    m_nState = CMD_IDLE;
}

void CMusicPlayer::AdvanceCurrentTrack()
{
    ++m_nCurrentTrack;
    if (static_cast<size_t>(m_nCurrentTrack) < m_Tracks.size())
        return;
    m_nCurrentTrack = 0;
    // A whole round without one track that started: pause before the next,
    // so that a list of broken files is not opened every frame.
    if (!m_bRoundStarted)
    {
        if (!m_bRetryLogged)
            LogPrintf(&g_Log, "Music: no track of the playlist could be played, trying again in %d s\n",
                      static_cast<int>(kRetrySeconds));
        m_bRetryLogged = true;
        m_dRetryAt = m_pClock->GetTime() + kRetrySeconds;
    }
    m_bRoundStarted = false;
}

bool CMusicPlayer::OpenForPlay(CMusicTrack* pTrack)
{
    if (!pTrack->m_bOpenWhenPlayed || pTrack->IsOpen())
        return true;
    if (pTrack->m_bUnplayable)
        return false;
    if (pTrack->Open(m_bLibraryUsable))
        return true;
    LogSkippedMusic(pTrack->GetName(), pTrack->GetOpenFailure());
    pTrack->m_bUnplayable = true;
    return false;
}

bool CMusicPlayer::Waiting()
{
    if (m_dRetryAt < 0.0)
        return false;
    if (m_pClock->GetTime() < m_dRetryAt)
        return true;
    m_dRetryAt = -1.0;
    if (m_Queue.empty() && m_nState == CMD_IDLE)
        QueueProgram();
    return false;
}

void CMusicPlayer::Update()
{
    if (m_nCurrentTrack == -1)
        return;
    if (Waiting())
        return;
    for (;;)
    {
        if (!m_bFlush)
        {
            if (m_nState != CMD_IDLE)
            {
                if (m_nState == CMD_WAIT_FOR_END)
                {
                    CMusicTrack* pPlaying = PlayingTrack();
                    if (pPlaying == nullptr || !pPlaying->IsPlaying())
                        m_nState = CMD_IDLE;
                }
                break;
            }
            if (m_Queue.empty())
                break;
        }
        Take();
        Execute();
    }

    CMusicTrack* pPlaying = PlayingTrack();
    if (m_nState == CMD_WAIT_FOR_FADE_OUT_TIME)
    {
        if (pPlaying == nullptr || !pPlaying->IsPlaying() ||
            pPlaying->GetPosition() > pPlaying->GetDuration() - m_fFadeOutTime)
            m_nState = CMD_IDLE;
    }
    if (m_nState == CMD_FADE_IN && pPlaying != nullptr)
    {
        const float t = static_cast<float>(m_FadeInTimer.GetTime());
        if (m_fFadeInTime > t)
        {
            const float s = t / m_fFadeInTime;
            pPlaying->SetVolume(static_cast<int>(static_cast<float>(m_nLowVolume) * (1.0f - s) +
                                                 static_cast<float>(m_nHighVolume) * s));
        }
        else
            m_nState = CMD_IDLE;
    }
    if (m_nState == CMD_FADE_OUT && pPlaying != nullptr)
    {
        const float t = static_cast<float>(m_FadeOutTimer.GetTime());
        if (m_fFadeOutTime > t)
        {
            const float s = 1.0f - t / m_fFadeOutTime;
            pPlaying->SetVolume(static_cast<int>(static_cast<float>(m_nLowVolume) * (1.0f - s) +
                                                 static_cast<float>(m_nHighVolume) * s));
        }
        else
            m_nState = CMD_IDLE;
    }
}

void CMusicPlayer::SetVolume(int nPercent)
{
    m_nHighVolume = nPercent;
    CMusicTrack* pPlaying = PlayingTrack();
    if (pPlaying != nullptr)
        pPlaying->SetVolume(nPercent);
}

void CMusicPlayer::ToggleMute()
{
    for (CMusicTrack* pTrack : m_Tracks)
        pTrack->ToggleMute();
}
