/*
 * Finds the settings program in the system folder and starts it detached in its configuration
 * mode. The lookup is separate from the start, so that a caller can launch the same file in its
 * own way.
 */
#include "D3DApplication/Screensaver/SettingsProgramLaunch.h"

#include "D3DApplication/Screensaver/ProcessLaunch.h"

#include <algorithm>
#include <cctype>

#include <windows.h>

namespace
{
// A failed volume query counts as not NTFS, which leads the lookup to the name with blanks.
bool IsSystemVolumeNtfs()
{
    char fileSystem[MAX_PATH + 1] = {};
    if (!GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, fileSystem, sizeof(fileSystem)))
        return false;
    std::string name = fileSystem;
    for (char& c : name)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name == "NTFS";
}

std::string GetSystemFolder()
{
    char folder[MAX_PATH] = {};
    GetSystemDirectoryA(folder, MAX_PATH);
    return folder;
}
} // namespace

std::string FindSettingsProgramPath(const std::string& fileName)
{
    // "My Saver.scr" becomes "My_Saver.scr"; only the file name is changed, not the folder.
    std::string underscoreName = fileName;
    std::replace(underscoreName.begin(), underscoreName.end(), ' ', '_');
    const std::string folder = GetSystemFolder();
    const std::string underscorePath = folder + "\\" + underscoreName;
    if (IsSystemVolumeNtfs() && GetFileAttributesA(underscorePath.c_str()) != INVALID_FILE_ATTRIBUTES)
        return underscorePath;
    return folder + "\\" + fileName;
}

void OpenSettingsProgram(const std::string& fileName)
{
    // The quotes keep a path with blanks in one piece; "/c" stays outside them as a separate
    // argument.
    LaunchDetachedProcess("\"" + FindSettingsProgramPath(fileName) + "\" /c");
}
