// The landscape-only player copy (see the header). The copy is written the way
// the test suites give the real player packs and a tuning text of their own:
// the built player copied with some of its resources replaced.
#include "LandscapeCopy.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <fstream>
#include <sstream>
#include <vector>

#include "Scene/Scene.pb.h"
#include "Support/ProgramResources.h"
#include "Support/ScenePackEdits.h"

namespace
{
// The player's tuning text, in both places it reads it from.
const LPCSTR kTuningName = MAKEINTRESOURCEA(108);
const LPCSTR kTuningType = "CONTROLFILE";
const char kBuiltInValues[] = "VALUES.TXT";

// Each pack the sky takes objects from, and the objects taken out.
struct PackEdit
{
    const char* pszResource;
    std::vector<const char*> skyObjects;
};
const PackEdit kPackEdits[] = {
    // The landscape's own pack: the sky gradient, the two cloud layers, the
    // falling star and the sun's billboards (without the sun the lens flares
    // are not set up either).
    {"VELLUMAR.SSS", {"Skygradient01", "Clouds01", "Clouds02", "FallingStar01", "bb_Sun01", "bb_Sun02"}},
    // The moon: without it neither the moon nor its glow is drawn.
    {"PLANETS.SSS", {"PLANET_Moon"}},
    // The band of the skybox.
    {"SKYBOX2048.SSS", {"Skybox01"}},
};
// The index of the landscape's pack in kPackEdits: the bare drawing's pack.
const size_t kLandscapePack = 0;

// Tuning switches of the copy: the sky parts drawn without an object of their
// own pack, and the solid pass, which draws the land's solid meshes before the
// sky so that the sky layers are shaded only where they show. With the sky
// left out the copy draws in the bare drawing's order (the mountains first).
const char* const kLandscapeOnly[][2] = {
    {"StarrySky.Stars.Visible", "0"}, // the stars
    {"StarrySky.Space.Visible", "0"}, // the space boxes behind them
    {"SolidFirst.Enabled", "0"},
};

// A name ending in '*' stands for every name it begins.
bool MatchesAny(const std::string& strName, const std::vector<std::string>& patterns)
{
    for (const std::string& strPattern : patterns)
    {
        const bool bPrefix = !strPattern.empty() && strPattern.back() == '*';
        if (bPrefix ? strName.compare(0, strPattern.size() - 1, strPattern, 0, strPattern.size() - 1) == 0
                    : strName == strPattern)
            return true;
    }
    return false;
}

// One of the packs the player carries, parsed.
bool ReadPack(const std::string& strPlayer, const char* pszResource, ScenePack::Scene& pack, std::string* pProblem)
{
    const std::string strBytes = ProgramResources::Read(strPlayer, pszResource);
    if (!strBytes.empty() && pack.ParseFromString(strBytes))
        return true;
    *pProblem = std::string("the player carries no readable ") + pszResource;
    return false;
}

// The packs of kPackEdits as the player carries them, each without the
// objects bLeftOut picks: the copy's replacements, in kPackEdits' order, and
// the names left out.
bool EditPacks(const std::string& strPlayer, const std::function<bool(const PackEdit&, const std::string&)>& bLeftOut,
               std::vector<ProgramResources::Replacement>& replacements, std::vector<std::string>& leftOut,
               std::string* pProblem)
{
    for (const PackEdit& edit : kPackEdits)
    {
        ScenePack::Scene pack;
        if (!ReadPack(strPlayer, edit.pszResource, pack, pProblem))
            return false;
        std::vector<std::string> names;
        for (const auto& object : pack.geomobject())
            names.push_back(object.object().name());
        for (const std::string& strName : names)
        {
            if (bLeftOut(edit, strName) && ScenePackEdits::RemoveGeomObject(pack, strName))
                leftOut.push_back(strName);
        }
        std::string strEdited;
        pack.SerializeToString(&strEdited);
        replacements.push_back({edit.pszResource, ProgramResources::kRawDataType, strEdited});
    }
    return true;
}

std::string Joined(const std::vector<std::string>& names, const char* pszNone)
{
    std::string strOut;
    for (const std::string& strName : names)
        strOut += (strOut.empty() ? "" : ", ") + strName;
    return strOut.empty() ? pszNone : strOut;
}

bool WriteFile(const std::string& strPath, const std::string& strBytes)
{
    std::ofstream file(strPath, std::ios::binary);
    file.write(strBytes.data(), static_cast<std::streamsize>(strBytes.size()));
    return static_cast<bool>(file);
}
} // namespace

namespace LandscapeCopy
{
std::string WithValues(const std::string& strText, const char* const (*pValues)[2], size_t nValues)
{
    std::vector<bool> found(nValues, false);
    std::istringstream in(strText);
    std::string strOut, strLine;
    // The text's own line ends (CR LF in the player's) for added lines too.
    std::string strEnd = "\n";
    while (std::getline(in, strLine))
    {
        const bool bCarriageReturn = !strLine.empty() && strLine.back() == '\r';
        if (bCarriageReturn)
        {
            strLine.pop_back();
            strEnd = "\r\n";
        }
        for (size_t i = 0; i < nValues; ++i)
        {
            const std::string strPrefix = std::string(pValues[i][0]) + " ";
            if (strLine.compare(0, strPrefix.size(), strPrefix) != 0)
                continue;
            // The value is the first word after the key; its step, range and
            // type stay.
            const size_t nStart = strLine.find_first_not_of(' ', strPrefix.size());
            const size_t nEnd = nStart == std::string::npos ? std::string::npos : strLine.find_first_of(" \t", nStart);
            strLine = strPrefix + pValues[i][1] + (nEnd == std::string::npos ? std::string() : strLine.substr(nEnd));
            found[i] = true;
        }
        strOut += strLine + (bCarriageReturn ? "\r\n" : "\n");
    }
    for (size_t i = 0; i < nValues; ++i)
    {
        if (!found[i])
            strOut += std::string(pValues[i][0]) + " " + pValues[i][1] + strEnd;
    }
    return strOut;
}

bool Write(const std::string& strPlayer, const std::string& strCopy, const std::string& strPack,
           const std::string& strTuning, std::string* pProblem)
{
    std::vector<ProgramResources::Replacement> replacements;
    std::vector<std::string> leftOut;
    size_t nLookedFor = 0;
    for (const PackEdit& edit : kPackEdits)
        nLookedFor += edit.skyObjects.size();
    // A name the pack no longer has is not drawn anyway.
    const auto bSkyObject = [](const PackEdit& edit, const std::string& strName) {
        return std::find(edit.skyObjects.begin(), edit.skyObjects.end(), strName) != edit.skyObjects.end();
    };
    if (!EditPacks(strPlayer, bSkyObject, replacements, leftOut, pProblem))
        return false;
    if (!WriteFile(strPack, replacements[kLandscapePack].bytes))
    {
        *pProblem = "cannot write " + strPack;
        return false;
    }

    const std::string strText = ProgramResources::Read(strPlayer, kTuningName, kTuningType);
    if (strText.empty())
    {
        *pProblem = "the player carries no tuning text";
        return false;
    }
    const std::string strTuned = WithValues(strText, kLandscapeOnly, sizeof(kLandscapeOnly) / sizeof(kLandscapeOnly[0]));
    replacements.push_back({kTuningName, kTuningType, strTuned});
    replacements.push_back({kBuiltInValues, ProgramResources::kRawDataType, strTuned});
    if (!WriteFile(strTuning, strTuned))
    {
        *pProblem = "cannot write " + strTuning;
        return false;
    }
    if (!ProgramResources::WriteCopy(strPlayer, strCopy, replacements))
    {
        *pProblem = "cannot write the player's copy " + strCopy;
        return false;
    }
    std::printf("Landscape copy: sky objects left out %d of %d: %s\n", static_cast<int>(leftOut.size()),
                static_cast<int>(nLookedFor),
                Joined(leftOut, "none").c_str());
    return true;
}

bool WriteTuned(const std::string& strPlayer, const std::string& strCopy, const char* const (*pValues)[2],
                size_t nValues, std::string* pProblem)
{
    const std::string strText = ProgramResources::Read(strPlayer, kTuningName, kTuningType);
    if (strText.empty())
    {
        *pProblem = "the player carries no tuning text";
        return false;
    }
    const std::string strTuned = WithValues(strText, pValues, nValues);
    const std::vector<ProgramResources::Replacement> replacements = {
        {kTuningName, kTuningType, strTuned}, {kBuiltInValues, ProgramResources::kRawDataType, strTuned}};
    if (!ProgramResources::WriteCopy(strPlayer, strCopy, replacements))
    {
        *pProblem = "cannot write the player's copy " + strCopy;
        return false;
    }
    return true;
}

bool WriteWithout(const std::string& strPlayer, const std::string& strCopy, const std::vector<std::string>& names,
                  std::string* pProblem)
{
    std::vector<ProgramResources::Replacement> replacements;
    std::vector<std::string> leftOut;
    const auto bNamed = [&names](const PackEdit&, const std::string& strName) { return MatchesAny(strName, names); };
    if (!EditPacks(strPlayer, bNamed, replacements, leftOut, pProblem))
        return false;
    if (!ProgramResources::WriteCopy(strPlayer, strCopy, replacements))
    {
        *pProblem = "cannot write the player's copy " + strCopy;
        return false;
    }
    std::printf("Copy without: %s\n", Joined(leftOut, "nothing").c_str());
    return true;
}
} // namespace LandscapeCopy
