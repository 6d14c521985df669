// The player is found by its file name in the places an installation may
// have put it and is started in the folder where it was found: a registry
// value that names a stale folder must not keep it from starting.
#include "PlayerStart.h"

#include <shlobj.h>

#include "ProductNames.h"
#include "Utils/Localization.h"
#include "Utils/Registry.h"

namespace
{

const char kProgramFilesFolderName[] = "Vellumar 3D Screensaver";
const char kMissingPlayerText[] = "Can't find the main file! Please reinstall screensaver.";
const char kStartFailureText[] =
    "Can't start the screensaver! Error code: %u. Please try to restart your computer.";
const char kErrorCaption[] = "Error!";
const char kErrorCodePlaceholder[] = "%u";

// A failed read and a stored empty text both come back as "", which the candidate list skips as a
// place that names nothing.
std::string ReadRegistryText(const char* pszKey, const char* pszValue, bool b64BitView)
{
    std::string text;
    if (FAILED(RegReadString(HKEY_LOCAL_MACHINE, pszKey, pszValue, text, b64BitView)))
        text.clear();
    return text;
}

// The empty check comes first, so a failed search result can be passed in directly. A folder with
// the player's name does not count as the player.
bool IsExistingFile(const std::string& path)
{
    if (path.empty())
        return false;
    DWORD dwAttributes = GetFileAttributesA(path.c_str());
    return dwAttributes != INVALID_FILE_ATTRIBUTES && !(dwAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

void ShowError(const std::string& text)
{
    MessageBoxA(nullptr, text.c_str(), g_Localization.TranslateString(kErrorCaption).c_str(), MB_ICONERROR | MB_OK);
}

} // namespace

PlayerSearchPlaces GetPlayerSearchPlaces()
{
    PlayerSearchPlaces places;
    char szModule[MAX_PATH + 1] = {};
    // A null module means this process's own executable. The cut at the last backslash keeps that
    // backslash, so "C:\Apps\Set.scr" gives "C:\Apps\".
    GetModuleFileNameA(nullptr, szModule, sizeof(szModule));
    places.strProgramFolder = GetFolderOfPath(szModule);
    places.strAppPath = ReadRegistryText(kSettingsKey, kAppPathValue, true);
    // The uninstall entries are the installer's, in the view it wrote them to.
    places.strInstallLocation = ReadRegistryText(kUninstallKey, kInstallLocationValue, false);
    places.strSecondInstallLocation = ReadRegistryText(kSecondUninstallKey, kInstallLocationValue, false);
    char szProgramFiles[MAX_PATH] = {};
    // FALSE asks the shell not to create the folder. On failure the text stays empty and this
    // place is skipped.
    if (SHGetSpecialFolderPathA(nullptr, szProgramFiles, CSIDL_PROGRAM_FILES, FALSE))
        places.strProgramFilesFolder = szProgramFiles;
    return places;
}

std::vector<std::string> ListPlayerCandidates(const PlayerSearchPlaces& places, const std::string& name)
{
    std::vector<std::string> candidates;
    // This folder already ends in a backslash, so the name follows directly; the registry folders
    // below get one added. Order decides here, as the search stops at the first existing file.
    if (!places.strProgramFolder.empty())
        candidates.push_back(places.strProgramFolder + name);
    for (const std::string* pFolder :
         {&places.strAppPath, &places.strInstallLocation, &places.strSecondInstallLocation})
    {
        if (!pFolder->empty())
            candidates.push_back(*pFolder + "\\" + name);
    }
    if (!places.strProgramFilesFolder.empty())
        candidates.push_back(places.strProgramFilesFolder + "\\" + kProgramFilesFolderName + "\\" + name);
    return candidates;
}

std::string FindPlayerFileIn(const std::vector<std::string>& candidates)
{
    for (const std::string& candidate : candidates)
    {
        if (IsExistingFile(candidate))
            return candidate;
    }
    return std::string();
}

std::string FindPlayerFile(const std::string& name)
{
    return FindPlayerFileIn(ListPlayerCandidates(GetPlayerSearchPlaces(), name));
}

std::string GetFolderOfPath(const std::string& path)
{
    size_t nSlash = path.rfind('\\');
    return nSlash == std::string::npos ? std::string() : path.substr(0, nSlash + 1);
}

std::string FormatStartFailure(const std::string& translatedText, DWORD dwErrorCode)
{
    std::string text = translatedText;
    // Only the first placeholder is replaced: with code 740, "Error code: %u." becomes "Error
    // code: 740.". A translation that lost its "%u" is shown unchanged.
    size_t nPlaceholder = text.find(kErrorCodePlaceholder);
    if (nPlaceholder != std::string::npos)
        text.replace(nPlaceholder, sizeof(kErrorCodePlaceholder) - 1, std::to_string(dwErrorCode));
    return text;
}

void RunPlayerAndWait()
{
    const std::string path = FindPlayerFile(kPlayerFileName);
    if (!IsExistingFile(path))
    {
        ShowError(g_Localization.TranslateString(kMissingPlayerText));
        return;
    }

    // No switch: the player runs as the screensaver.
    std::string commandLine = "\"" + path + "\"";
    // Becomes the player's working directory, so relative file names in the player resolve beside
    // its executable and not in the caller's folder.
    const std::string folder = GetFolderOfPath(path);
    STARTUPINFOA startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &process))
    {
        // Taken before anything else is called, because translating the text or showing the box
        // could overwrite the thread's last error.
        const DWORD dwError = GetLastError();
        ShowError(FormatStartFailure(g_Localization.TranslateString(kStartFailureText), dwError));
        return;
    }
    // Blocks the calling thread without a time limit until the player exits. Both handles from
    // CreateProcess belong to this function and are closed afterwards; closing them does not end
    // the player.
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}
