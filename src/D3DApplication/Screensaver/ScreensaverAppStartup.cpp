// The start-up sequence of the player and what follows its frame loop: the
// two special switches, the single instance, the log with its header, crash
// handling, tuning values and settings handed to the base class before it
// builds the window and the device; afterwards the wallpaper's clean-up and
// the settings program the user asked for.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "D3DApplication/CrashHandling/CrashHandling.h"
#include "D3DApplication/CrashHandling/CrashReportDialog.h"
#include "D3DApplication/Screensaver/PlayerTexts.h"
#include "D3DApplication/Screensaver/ProcessLaunch.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "D3DApplication/Screensaver/SettingsProgramLaunch.h"
#include "D3DApplication/Screensaver/StartedByExplorer.h"
#include "Utils/FatalError.h"
#include "Utils/Localization.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"

namespace
{
const char kShowNoResourcesSwitch[] = "/SHOWNORES";
const char kShowExceptionSwitch[] = "/SHOWEXCEPTION";
// A wallpaper started by the shell at logon lets the desktop come up first.
const DWORD kAutorunDelayMilliseconds = 5000;
const DWORD kSettingsProgramWaitMilliseconds = 60000;

#if defined(_WIN64)
const char kArchitecture[] = "x64";
#else
const char kArchitecture[] = "x86";
#endif

std::string SystemFolder()
{
    char strFolder[MAX_PATH] = {};
    GetSystemDirectoryA(strFolder, MAX_PATH);
    return strFolder;
}

std::string LogFileName(const std::string& productName)
{
    return productName + ".log";
}

} // namespace

HRESULT CScreensaverApp::Create(HINSTANCE hInstance)
{
    SetCrashProductKeyName(m_strApplicationName);
    g_pfnErrorReportHandler = StoreErrorReportDate;

    const char* pszCommandLine = GetCommandLineA();
    if (HasSwitch(pszCommandLine, kShowNoResourcesSwitch))
    {
        MessageBoxA(nullptr, g_Localization.TranslateString(PlayerTexts::kNoResources).c_str(),
                    g_Localization.TranslateString(PlayerTexts::kErrorCaption).c_str(), MB_ICONERROR | MB_OK);
        ExitProcess(0);
    }
    if (HasSwitch(pszCommandLine, kShowExceptionSwitch))
    {
        // The report copy of a crashed player: it sends the log where the
        // crashed run wrote it and the dump that crash named, so it opens no
        // log of its own.
        const std::string logPath = LogFilePath();
        ReadSettings();
        ShowCrashReportDialog(logPath, GetReportedMiniDumpPath(pszCommandLine));
    }

    if (FAILED(TakeSingleInstance()))
        return E_FAIL;

    // A normal run draws its first shot and its path's start by lot. The
    // benchmark names the seed, so that its paced and unpaced runs go along
    // the same views and their costs can be compared frame for frame.
    const char* pszSeed = m_bTestMode ? nullptr : std::getenv("VELLUMAR_RANDOM_SEED");
    char* pszSeedEnd = nullptr;
    const unsigned long nGivenSeed = pszSeed != nullptr ? std::strtoul(pszSeed, &pszSeedEnd, 10) : 0;
    const bool bSeedGiven = pszSeed != nullptr && pszSeedEnd != pszSeed && *pszSeedEnd == '\0';
    if (!m_bTestMode)
        srand(bSeedGiven ? static_cast<unsigned>(nGivenSeed) : static_cast<unsigned>(time(nullptr)));

    SYSTEMTIME utc = {};
    GetSystemTime(&utc);
    char strNotice[64];
    std::snprintf(strNotice, sizeof(strNotice), " (c) %u %s", static_cast<unsigned>(utc.wYear), kMakerName);
    const std::string modeName = m_bWallpaperMode ? m_strWallpaperName : m_strApplicationName;
    m_strWindowTitle = modeName + strNotice;

    OpenLogFile();
    LogHeader();
    if (bSeedGiven)
        LogPrintf(&g_Log, "Random seed %lu, as VELLUMAR_RANDOM_SEED gives it\n", nGivenSeed);
    else if (pszSeed != nullptr)
        LogPrintf(&g_Log, "Warning: VELLUMAR_RANDOM_SEED \"%s\" is not a number; the clock seeds the run\n", pszSeed);

    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    SetUnhandledExceptionFilter(WriteMiniDump);
    g_pfnFatalErrorHandler = OnCrash;

    m_Tuning.LoadControlFile();

    std::string installFolder;
    RegReadString(HKEY_LOCAL_MACHINE, GetProductKey(), kAppPathValue, installFolder, true);
    LogPrintf(&g_Log, "Installation directory: %s\n", installFolder.c_str());

    m_Tuning.SetChangeHandler(this);
    ReadSettings();

    m_dwAdapter = static_cast<DWORD>(GetIntSetting("CurMonitor"));
    m_bMultiHead = GetIntSetting("EnableMultiMonitorMode");
    m_bShowBlackScreens = GetIntSetting("ShowBlackScreens");
    SetAntialiasingFromSettings();
    m_uReloadMessage = RegisterWindowMessageA(kReloadSettingsMessageName);
    if (GetIntSetting("DisableMonitorSleep") != 0)
        m_bDisableMonitorSleep = TRUE;

    if (m_bWallpaperMode && IsStartedByExplorer())
    {
        LogPrintf(&g_Log, "Autorun\n");
        SleepPrecise(kAutorunDelayMilliseconds);
    }

    return CD3DApplication::Create(hInstance);
}

void CScreensaverApp::OpenLogFile()
{
    const std::string path = LogFilePath();
    if (!path.empty())
        LogOpenFile(path.c_str());
}

std::string CScreensaverApp::LogFilePath() const
{
    std::string disableLogging;
    const bool bDisabled =
        SUCCEEDED(RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, kDisableLoggingValue, disableLogging, true)) &&
        disableLogging == "1";
    if (bDisabled)
        return std::string();

    std::string folder;
    RegReadString(HKEY_LOCAL_MACHINE, kMakerKey, kLogsRootDirValue, folder, true);
    std::string path;
    if (!folder.empty())
    {
        if (folder.back() != '\\')
            folder += '\\';
        path = folder + LogFileName(m_strProductName);
    }
    else
    {
        path = SystemFolder() + "\\" + LogFileName(m_strProductName);
    }
    return path;
}

void CScreensaverApp::LogHeader()
{
    const std::string modeName = m_bWallpaperMode ? m_strWallpaperName : m_strApplicationName;
    LogPrintf(&g_Log, "%s %s (%s %s)\n", modeName.c_str(), m_strVersion.c_str(), __DATE__, __TIME__);
    LogPrintf(&g_Log, "Architecture: %s\n", kArchitecture);
    LogPrintf(&g_Log, "Build Hash: %s\n", GetBuildHash().c_str());
}

INT CScreensaverApp::Run()
{
    const INT result = CD3DApplication::Run();

    if (m_bWallpaperMode && m_bDesktopTarget)
    {
        SetAutorun();
        ReleaseDesktopAfterRun();
    }

    if (m_bOpenSettingsAtExit)
        StartSettingsProgram();
    return result;
}

void CScreensaverApp::StartSettingsProgram()
{
    const std::string path = FindSettingsProgramPath(m_strApplicationName + ".scr");

    LogPrintf(&g_Log, "Opening settings window: %s ... ", path.c_str());
    // The path has blanks: unquoted, Windows would try "...\Vellumar" first.
    PROCESS_INFORMATION process;
    if (LaunchProcess("\"" + path + "\"", process))
    {
        LogPrintf(&g_Log, "succeeded\n");
        WaitForSingleObject(process.hThread, kSettingsProgramWaitMilliseconds);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
        return;
    }
    LogPrintf(&g_Log, "failed (%u)\n", static_cast<unsigned>(GetLastError()));

    char strWindowsFolder[MAX_PATH] = {};
    GetWindowsDirectoryA(strWindowsFolder, MAX_PATH);
    const std::string helpPage = std::string(strWindowsFolder) + "\\" + m_strApplicationName + ".html";
    ShellExecuteA(GetDesktopWindow(), "open", helpPage.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
