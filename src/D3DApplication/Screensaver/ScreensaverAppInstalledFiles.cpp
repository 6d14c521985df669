// Files the installer placed somewhere on the machine, and the scene pack of
// a product that ships it as a separate "<short name>.sss" file. The lookup
// tries only the places an installation can be: the program's own folder,
// the folder the installer stored under the product key (or, without it,
// the uninstall entries of the two installer packages), and the product's
// folder under the program-files folder. The current folder is not one of
// them (whoever starts the program chooses it), and a folder read from the
// registry counts only when it is a full path without ".." in it.
#include "D3DApplication/Screensaver/ScreensaverApp.h"

#include <cctype>

#include <shlobj.h>

#include "D3DApplication/Screensaver/ProcessLaunch.h"
#include "D3DApplication/Screensaver/ScreensaverNames.h"
#include "Utils/Log.h"
#include "Utils/Registry.h"

namespace
{

const char kUninstallKeyPrefix[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// The uninstall entries of the screensaver's own installer and of the
// package with the animated wallpaper.
const char* const kInstallerEntrySuffixes[] = {"_is1", " and Animated Wallpaper_is1"};
const char kInstallLocationValue[] = "InstallLocation";
const char kScenePackExtension[] = ".sss";
const char kNoScenePackLine[] = "ERROR: Can't find external SSS file\n";
const char kShowNoResourcesArguments[] = "\" /SHOWNORES";

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// One name inside one folder: no folder part, no drive, not "." or "..".
bool IsPlainFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

// "C:\..." or "\\server\...", with no ".." step anywhere.
bool IsFullPathWithoutParentSteps(const std::string& folder)
{
    const bool bDrive = folder.size() >= 3 && std::isalpha(static_cast<unsigned char>(folder[0])) &&
                        folder[1] == ':' && IsSeparator(folder[2]);
    const bool bShare = folder.size() >= 3 && IsSeparator(folder[0]) && IsSeparator(folder[1]);
    if (!bDrive && !bShare)
        return false;
    size_t start = 0;
    while (start <= folder.size())
    {
        size_t end = start;
        while (end < folder.size() && !IsSeparator(folder[end]))
            ++end;
        if (folder.compare(start, end - start, "..") == 0)
            return false;
        start = end + 1;
    }
    return true;
}

std::string ModulePath()
{
    char szPath[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameA(nullptr, szPath, MAX_PATH);
    return std::string(szPath, length < MAX_PATH ? length : 0);
}

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The candidate as a full path, or an empty text when it has none.
std::string ResolvedPath(const std::string& candidate)
{
    char szFull[MAX_PATH] = {};
    const DWORD length = GetFullPathNameA(candidate.c_str(), MAX_PATH, szFull, nullptr);
    if (length == 0 || length >= MAX_PATH)
        return std::string();
    return szFull;
}

std::string ReadMachineText(const std::string& keyPath, const char* pszValue, bool use64BitView)
{
    std::string text;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, keyPath, pszValue, text, use64BitView)))
        return std::string();
    return text;
}

} // namespace

std::string CScreensaverApp::FindInstalledFile(const std::string& name)
{
    if (!IsPlainFileName(name))
        return std::string();

    std::vector<std::string> folders;
    const std::string moduleFolder = FolderOf(ModulePath());
    if (!moduleFolder.empty())
        folders.push_back(moduleFolder);

    // The installer's uninstall entries are only asked when the product key
    // names no folder.
    std::vector<std::string> registryFolders;
    const std::string appPath = ReadMachineText(GetProductKey(), kAppPathValue, true);
    if (!appPath.empty())
        registryFolders.push_back(appPath);
    else
        for (const char* pszSuffix : kInstallerEntrySuffixes)
        {
            const std::string location = ReadMachineText(kUninstallKeyPrefix + m_strApplicationName + pszSuffix,
                                                         kInstallLocationValue, false);
            if (!location.empty())
                registryFolders.push_back(location);
        }
    for (const std::string& folder : registryFolders)
    {
        if (IsFullPathWithoutParentSteps(folder))
            folders.push_back(folder);
        else
            LogPrintf(&g_Log, "Installed files: the registry folder \"%s\" is not a full path, not searched\n",
                      folder.c_str());
    }

    char szProgramFiles[MAX_PATH] = {};
    const std::string shortName = GetShortName();
    if (IsPlainFileName(shortName) && SHGetSpecialFolderPathA(nullptr, szProgramFiles, CSIDL_PROGRAM_FILES, FALSE))
        folders.push_back(std::string(szProgramFiles) + "\\" + shortName);

    for (const std::string& folder : folders)
    {
        const std::string path = ResolvedPath(folder + "\\" + name);
        if (!path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
            return path;
    }
    return std::string();
}

std::string CScreensaverApp::FindExternalScenePack()
{
    const std::string path = FindInstalledFile(GetShortName() + kScenePackExtension);
    if (!path.empty())
    {
        const size_t slash = path.find_last_of('\\');
        return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    }

    LogPrintf(&g_Log, "%s", kNoScenePackLine);
    const std::string commandLine = "\"" + ModulePath() + kShowNoResourcesArguments;
    // The new copy opens the same log file.
    g_Log.Close();
    PROCESS_INFORMATION process;
    if (!LaunchProcess(commandLine, process))
        return std::string();
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    ExitProcess(1);
}
