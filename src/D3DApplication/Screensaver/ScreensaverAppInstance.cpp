// One instance per mode: the mode's named mutex and quit event, the take-over
// of a running instance, the pause signal a starting screensaver gives a
// running wallpaper, and the idle-turn watch of the quit and pause events.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cstring>
#include <string>

#include <mmsystem.h>
#include <tlhelp32.h>

#include "Audio/MusicPlayer.h"
#include "Audio/SoundObject.h"
#include "D3DApplication/Screensaver/ProcessIdentity.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "Utils/Timer.h"

namespace
{
// How long a running instance gets to end after its quit event is set: its
// exit sends the last usage hit (bounded at a second) and gives the desktop
// back, so a second would cut a healthy instance short.
const DWORD kQuitWaitMilliseconds = 5000;
const int kTakeOverAttempts = 10;
const DWORD kTakeOverRetryMilliseconds = 500;
// Exit code of an instance ended by a newcomer.
const UINT kTerminatedExitCode = 9;
// The wallpaper looks at the pause protocol at most this often.
const DWORD kPauseCheckMilliseconds = 1000;

// Creates the mutex initially owned; reports whether it existed before.
HANDLE CreateOwnedMutex(const char* pszName, bool& bExisted)
{
    HANDLE hMutex = CreateMutexA(nullptr, TRUE, pszName);
    bExisted = GetLastError() == ERROR_ALREADY_EXISTS;
    return hMutex;
}

void SetNamedEvent(const char* pszName)
{
    HANDLE hEvent = OpenEventA(EVENT_MODIFY_STATE, FALSE, pszName);
    if (hEvent != nullptr)
    {
        SetEvent(hEvent);
        CloseHandle(hEvent);
    }
}

// The maker's screensaver programs all end their file names so, and every
// instance of them holds one of the mode's shared named objects.
const char kMakersProgramEnding[] = " Screensaver.exe";

bool EndsWith(const char* pszText, const char* pszEnding)
{
    const size_t nText = std::strlen(pszText), nEnding = std::strlen(pszEnding);
    return nText >= nEnding && std::strcmp(pszText + nText - nEnding, pszEnding) == 0;
}
} // namespace

InstanceObjectNames CScreensaverApp::GetInstanceObjectNames(bool bWallpaperMode)
{
    if (bWallpaperMode)
        return {kWallpaperMutexName, kWallpaperQuitEventName};
    return {kScreensaverMutexName, kScreensaverQuitEventName};
}

HRESULT CScreensaverApp::TakeSingleInstance()
{
    const InstanceObjectNames names = GetInstanceObjectNames(m_bWallpaperMode != 0);
    bool bExisted = false;
    m_hInstanceMutex = CreateOwnedMutex(names.pszMutex, bExisted);
    if (bExisted)
    {
        // The running instance sees its quit event within one idle turn.
        SetNamedEvent(names.pszQuitEvent);
        if (m_hInstanceMutex != nullptr)
        {
            WaitForSingleObject(m_hInstanceMutex, kQuitWaitMilliseconds);
            CloseHandle(m_hInstanceMutex);
        }
        m_hInstanceMutex = CreateOwnedMutex(names.pszMutex, bExisted);
        if (bExisted)
        {
            if (m_hInstanceMutex != nullptr)
                CloseHandle(m_hInstanceMutex);
            m_hInstanceMutex = nullptr;
            TerminateOtherInstances();
            for (int iAttempt = 0; iAttempt < kTakeOverAttempts; ++iAttempt)
            {
                m_hInstanceMutex = CreateOwnedMutex(names.pszMutex, bExisted);
                if (m_hInstanceMutex != nullptr && !bExisted)
                    break;
                if (m_hInstanceMutex != nullptr)
                    CloseHandle(m_hInstanceMutex);
                m_hInstanceMutex = nullptr;
                SleepPrecise(kTakeOverRetryMilliseconds);
            }
        }
        if (bExisted)
            return E_FAIL;
    }

    m_hQuitEvent = CreateEventA(nullptr, FALSE, FALSE, names.pszQuitEvent);
    SignalPauseToWallpaper();
    return S_OK;
}

void CScreensaverApp::SignalPauseToWallpaper()
{
    if (m_bWallpaperMode)
        m_hPauseEvent = CreateEventA(nullptr, FALSE, FALSE, kWallpaperPauseEventName);
    else
        SetNamedEvent(kWallpaperPauseEventName);
}

// The named objects of a mode are shared by all of the maker's screensavers,
// so whatever of them still holds ours is ended: a process running in this
// mode whose file name ends in " Screensaver.exe" and whose version resource
// names the maker, wherever it is installed. Anything else (another maker's
// program with a similar name, a program without version resource, this
// program in the other mode) keeps running, as does a process whose program
// file or command line cannot be read.
void CScreensaverApp::TerminateOtherInstances()
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return;
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32First(hSnapshot, &entry); bMore; bMore = Process32Next(hSnapshot, &entry))
    {
        if (entry.th32ProcessID == GetCurrentProcessId() || !EndsWith(entry.szExeFile, kMakersProgramEnding))
            continue;
        HANDLE hProcess =
            OpenProcess(PROCESS_TERMINATE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, entry.th32ProcessID);
        if (hProcess == nullptr)
            continue;
        std::string commandLine;
        if (lstrcmpiA(ReadProgramCompanyName(GetProcessImagePath(hProcess)).c_str(), kMakerName) == 0 &&
            ReadProcessCommandLine(hProcess, commandLine) &&
            IsWallpaperCommandLine(StripProgramPath(commandLine).c_str()) == (m_bWallpaperMode != 0))
            TerminateProcess(hProcess, kTerminatedExitCode);
        CloseHandle(hProcess);
    }
    CloseHandle(hSnapshot);
}

void CScreensaverApp::PollEvents()
{
    if (m_hQuitEvent != nullptr && WaitForSingleObject(m_hQuitEvent, 0) == WAIT_OBJECT_0)
        CloseWindowNow();

    if (!m_bWallpaperMode)
        return;

    static DWORD s_dwLastCheck = timeGetTime();
    const DWORD dwNow = timeGetTime();
    if (dwNow - s_dwLastCheck <= kPauseCheckMilliseconds)
        return;

    if (m_bWallpaperPaused && !m_bActive)
    {
        HANDLE hScreensaverMutex = OpenMutexA(SYNCHRONIZE, FALSE, kScreensaverMutexName);
        if (hScreensaverMutex == nullptr)
        {
            // The screensaver has ended: the pause does not count as time.
            m_pTimer->SetTime(static_cast<float>(m_pTimer->GetTime()));
            m_bActive = TRUE;
            if (m_bSoundsReady && AreWallpaperSoundsOn() && m_bSoundsMutedByPause)
            {
                ToggleMuteAllSounds();
                m_bSoundsMutedByPause = false;
            }
            if (m_pMusicPlayer != nullptr && IsWallpaperMusicOn() && m_bMusicMutedByPause)
            {
                m_pMusicPlayer->ToggleMute();
                m_bMusicMutedByPause = false;
            }
            m_bWallpaperPaused = FALSE;
        }
        else
        {
            CloseHandle(hScreensaverMutex);
        }
    }

    if (m_hPauseEvent != nullptr && WaitForSingleObject(m_hPauseEvent, 0) == WAIT_OBJECT_0 && m_bActive)
    {
        m_bActive = FALSE;
        if (m_bSoundsReady && AreWallpaperSoundsOn())
        {
            ToggleMuteAllSounds();
            m_bSoundsMutedByPause = true;
        }
        if (m_pMusicPlayer != nullptr && IsWallpaperMusicOn())
        {
            m_pMusicPlayer->ToggleMute();
            m_bMusicMutedByPause = true;
        }
        m_bWallpaperPaused = TRUE;
    }

    s_dwLastCheck = timeGetTime();
}
