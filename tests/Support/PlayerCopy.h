// A copy of the real player in a folder of its own under the current folder,
// with some of its built-in resources (packs, tuning text) replaced by the
// test's; the copy and its folder are deleted at the end. PlayerResources
// reads what the built player carries.
#pragma once

#include <string>
#include <vector>

#include "Support/PlayerProcess.h"
#include "Support/ProgramResources.h"

namespace PlayerResources
{
const char kMainPack[] = "VELLUMAR.SSS";
const char* const kPacks[] = {"VELLUMAR.SSS", "SPACE.SSS", "PLANETS.SSS", "SKYBOX2048.SSS"};

// The player's tuning text, read as its tuning file and as its built-in
// values.txt.
const LPCSTR kTuningName = MAKEINTRESOURCEA(108);
const LPCSTR kTuningType = "CONTROLFILE";
const char kBuiltInValues[] = "VALUES.TXT";

inline std::string Read(LPCSTR pszName, LPCSTR pszType = ProgramResources::kRawDataType)
{
    return ProgramResources::Read(PlayerFiles::PlayerPath(), pszName, pszType);
}

inline std::string Tuning()
{
    return Read(kTuningName, kTuningType);
}

// The packs are made by the build; a build without them has nothing to show.
inline bool CarriesItsPacks()
{
    for (const char* pszPack : kPacks)
    {
        if (Read(pszPack).empty())
            return false;
    }
    return true;
}

// A tuning text in both places the player reads it from.
inline std::vector<ProgramResources::Replacement> TuningReplacements(const std::string& text)
{
    return {{kTuningName, kTuningType, text}, {kBuiltInValues, ProgramResources::kRawDataType, text}};
}
} // namespace PlayerResources

class PlayerCopy
{
public:
    explicit PlayerCopy(const std::string& folderName)
        : m_Folder(PlayerFiles::CurrentFolder() + "\\" + folderName),
          m_Path(m_Folder + "\\Vellumar 3D Screensaver.exe")
    {
        CreateDirectoryA(m_Folder.c_str(), nullptr);
    }
    ~PlayerCopy()
    {
        DeleteFileA(m_Path.c_str());
        RemoveDirectoryA(m_Folder.c_str());
    }
    PlayerCopy(const PlayerCopy&) = delete;
    PlayerCopy& operator=(const PlayerCopy&) = delete;

    const std::string& Path() const { return m_Path; }

    // (Re)writes the copy from the built player with the resources replaced.
    bool Write(const std::vector<ProgramResources::Replacement>& replacements) const
    {
        return ProgramResources::WriteCopy(PlayerFiles::PlayerPath(), m_Path, replacements);
    }

private:
    std::string m_Folder;
    std::string m_Path;
};
