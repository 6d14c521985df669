// The text inputs: effect XML with its Lua blocks as the effect library
// reads, evaluates and compiles it, the tuning text, Languages.xml, the
// user's playlist text and M3U files, and the settings values in the
// registry.
#include <map>

#include <windows.h>

#include "Audio/MusicPlaylist.h"
#include "Effects/EffectManager.h"
#include "Effects/LuaFunctions.h"
#include "Effects/Material.h"
#include "ReadersFixture.h"
#include "Utils/Localization.h"
#include "Utils/SettingsTree.h"
#include "Utils/TuningControl.h"

using Robustness::InputFamily;
using Robustness::RunCampaign;
using Robustness::WriteWholeFile;

namespace
{
// Every value of the tree, as the programs read their settings.
void ReadEverySetting(const SettingsTree& tree)
{
    // The values are thrown away: what is exercised is the walk and each getter's work on what was
    // loaded. Recursion goes as deep as the subkeys do.
    for (const auto& entry : tree.GetEntries())
    {
        // The kind is asked first, so a getter is called only on an entry of its own kind.
        switch (entry.second.GetKind())
        {
        case SettingsEntry::KIND_SUBTREE: ReadEverySetting(*entry.second.GetSubtree()); break;
        case SettingsEntry::KIND_INT: entry.second.GetInt(); break;
        case SettingsEntry::KIND_FLOAT: entry.second.GetFloat(); break;
        case SettingsEntry::KIND_STRING: entry.second.GetString(); break;
        default: break;
        }
    }
}

// A line break ends a line and does not start another, so "a\n\nb\n" gives "a", an empty line and
// "b", and an empty text gives no lines. A carriage return stays part of its line.
std::vector<std::string> SplitLines(const std::string& strText)
{
    std::vector<std::string> lines;
    size_t nStart = 0;
    while (nStart < strText.size())
    {
        size_t nEnd = strText.find('\n', nStart);
        // A last line without a break runs to the end of the text; nStart then lands one past the
        // end and the loop stops.
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        lines.push_back(strText.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    return lines;
}
} // namespace

TEST_F(Readers, EffectXml)
{
    const std::string strFolder = Robustness::CaseFolder("EffectXml");
    Storage::CDiskStorage storage;
    storage.SetRoot(strFolder);
    // The manager and its Lua host are made once and serve all cases of the campaign, while the
    // descriptor is new for each. The case captures them by reference, so they must outlive
    // RunCampaign.
    EffectManager library(&storage);
    InputFamily family{"EffectXml",
                       {true, {"<Technique>", "<Pass>", "<Stage>", "<lua>", "{", "(", "[[", "<!--"}},
                       [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strFolder + "/Case.xml", strInput));
                           // Without this the record would carry over from case to case and keep
                           // growing through the campaign.
                           m_pDevice->ClearCalls(); // the fake device records every call
                           EffectDescriptor descriptor(&storage, &library.GetLuaHost(), "Case.xml");
                           // A refused input is a normal end of a case; only what gets past the
                           // header goes on to the Lua blocks.
                           if (!descriptor.ReadHeader())
                               return;
                           std::shared_ptr<Effect> pEffect = descriptor.GetEffect();
                           if (!pEffect->m_bMeta)
                               return;
                           // As a material does: evaluate until the blocks ask for no
                           // name they had not read before (unknown names read as 0),
                           // then compile the text they made.
                           CLuaMetaText::VariableMap variables;
                           // A name can depend on values read before it, so one round may not find
                           // them all: a block that reads A, and B only when A is 0, reports A
                           // first, then B, then nothing. The bound ends the loop for a text that
                           // keeps making up new names.
                           for (int nRound = 0; nRound < Material::kMaxMetaEvaluations; ++nRound)
                           {
                               LuaEvaluation::SetFileName(pEffect->m_strFileName);
                               const std::set<std::string> missing = pEffect->m_MetaText.Update(variables);
                               if (missing.empty())
                                   break;
                               // The entry itself is what counts: with the name in the map, the
                               // next Update can tell it from one not met before.
                               for (const std::string& strName : missing)
                                   variables[strName] = nullptr;
                           }
                           // Reached also when the rounds ran out with names still missing, so the
                           // compiler sees whatever text the last evaluation left.
                           pEffect->CompileMetaText();
                       }};
    RunCampaign(family);
}

TEST_F(Readers, TuningText)
{
    const std::string strFolder = Robustness::CaseFolder("TuningText");
    InputFamily family{"TuningText", {true, {"{", "<", "[]", "Tuning."}}, [&](const std::string& strInput) {
                           // A new object for each case, so no value from an earlier input is left
                           // in it.
                           TuningControl tuning;
                           // The text is loaded before any key is defined, so the definitions
                           // below meet whatever the damaged text left behind.
                           tuning.LoadControlText(strInput);
                           // As the program's keys take their values.
                           tuning.DefineValue("EnableControl", 0.0f);
                           tuning.Bind3("Tuning.Colors.ActiveAdd.r", "Tuning.Colors.ActiveAdd.g",
                                        "Tuning.Colors.ActiveAdd.b", [](float, float, float) {});
                           tuning.IsModified();
                           // Writing the values out again takes them through the saving side as
                           // well, into the case folder.
                           tuning.Save(strFolder + "/values.txt");
                       }};
    RunCampaign(family);
}

TEST_F(Readers, Languages)
{
    const std::string strPath = Robustness::CaseFolder("Languages") + "/Languages.xml";
    InputFamily family{"Languages", {true, {"<Var>", "<TextBlock Tag=\"x\">", "<a>", "<!--"}},
                       [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strPath, strInput));
                           // Built after the file is written and anew for each case, so it reads
                           // this input and keeps nothing of the last one.
                           Localization localization(strPath, 0);
                           for (const char* pszLanguage : {"ru", "de", "fr", "en", ""})
                           {
                               // The order is language, then block, then strings, as each choice
                               // narrows the next. Five languages with two blocks and three
                               // strings make 30 lookups per case, all on the same object, so
                               // switching back and forth is covered too.
                               localization.SelectLanguage(pszLanguage);
                               for (const char* pszBlock : {"Screensaver Settings Dialog", "Screensaver"})
                               {
                                   localization.SelectTextBlock(pszBlock);
                                   localization.GetCodepage();
                                   localization.GetLanguageTag();
                                   localization.TranslateString("Use desktop settings");
                                   localization.TranslateString("Cancel");
                                   localization.TranslateString("Loading...");
                               }
                           }
                       }};
    RunCampaign(family);
}

TEST_F(Readers, Playlist)
{
    // Only a prefix for the entries: the text is handed to Parse directly, and this test writes no
    // case file.
    const std::string strFolder = std::string(VELLUMAR_ROBUSTNESS_INPUTS) + "\\";
    InputFamily family{"Playlist", {true, {"\\", "#"}}, [&](const std::string& strInput) {
                           MusicPlaylist playlist;
                           playlist.Parse(strFolder, strInput);
                           std::string strText;
                           playlist.ToText(strText);
                           // The count is asked for on each turn, so the loop goes by what Parse
                           // kept and not by the number of lines in the input.
                           for (size_t i = 0; i < playlist.GetCount(); ++i)
                               PathHasExtension(playlist.GetEntry(i), ".ogg");
                           // The middle entry, so a list of five loses the one at index 2. With an
                           // empty list the index is 0, which equals the count and names no entry.
                           playlist.RemoveEntry(playlist.GetCount() / 2);
                       }};
    RunCampaign(family);
}

TEST_F(Readers, M3u)
{
    const std::string strPath = Robustness::CaseFolder("M3u") + "/List.m3u";
    InputFamily family{"M3u", {true, {"..\\", "#EXTINF:"}}, [&](const std::string& strInput) {
                           ASSERT_TRUE(WriteWholeFile(strPath, strInput));
                           MusicPlaylist playlist;
                           // Unlike the Playlist test, this goes through a file on disk, which has
                           // to be written first.
                           ReadM3uPlaylist(playlist, strPath);
                           std::string strText;
                           playlist.ToText(strText);
                       }};
    RunCampaign(family);
}

// Lines "K<tab>subkey path" open a key below the case's key, lines
// "V<tab>name<tab>data" write a text value into the key opened last, with
// exactly the data's bytes (so no zero byte ends it unless the data has one).
TEST_F(Readers, RegistrySettings)
{
    const char kCaseKey[] = "Software\\VellumarRobustness";
    InputFamily family{"RegistrySettings", {true, {"K\tA\\"}}, [&](const std::string& strInput) {
                           // Clears what the case before, or a run that was broken off, left under
                           // the key; otherwise old values would mix with this input's. The result
                           // is not checked, as the key need not exist.
                           RegDeleteTreeA(HKEY_CURRENT_USER, kCaseKey);
                           HKEY hRoot = nullptr;
                           ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_CURRENT_USER, kCaseKey, 0, nullptr, 0,
                                                                    KEY_ALL_ACCESS, nullptr, &hRoot, nullptr));
                           // Value lines that come before any K line go into the case's own key.
                           // From here on hKey is either hRoot or a second handle that has to be
                           // closed separately.
                           HKEY hKey = hRoot;
                           for (const std::string& strLine : SplitLines(strInput))
                           {
                               const size_t nTab = strLine.find('\t');
                               // The tab must be the second character, after a single letter;
                               // other lines are skipped. Any letter but K is taken as a value
                               // line.
                               if (strLine.size() < 2 || nTab != 1)
                                   continue;
                               const std::string strRest = strLine.substr(2);
                               if (strLine[0] == 'K')
                               {
                                   // The root stays open until the end, since each subkey path
                                   // starts from it; only a subkey's handle is closed here. Should
                                   // the new key fail to open, hKey is back at the root and the
                                   // following values go there.
                                   if (hKey != hRoot)
                                       RegCloseKey(hKey);
                                   hKey = hRoot;
                                   HKEY hSub = nullptr;
                                   // The copy through c_str() cuts the path at its first zero
                                   // byte, which is where the registry call would stop reading it.
                                   if (RegCreateKeyExA(hRoot, std::string(strRest.c_str()).c_str(), 0, nullptr, 0,
                                                       KEY_ALL_ACCESS, nullptr, &hSub, nullptr) == ERROR_SUCCESS)
                                       hKey = hSub;
                               }
                               else
                               {
                                   // A line with no second tab is all name and gets empty data.
                                   const size_t nDataTab = strRest.find('\t');
                                   const std::string strName = strRest.substr(0, nDataTab);
                                   const std::string strData =
                                       nDataTab == std::string::npos ? std::string() : strRest.substr(nDataTab + 1);
                                   // "V<tab>Speed<tab>12" stores two bytes under Speed, where a
                                   // text value written the usual way would count its ending zero
                                   // as a third. The reader thus meets text that nothing ends.
                                   RegSetValueExA(hKey, std::string(strName.c_str()).c_str(), 0, REG_SZ,
                                                  reinterpret_cast<const BYTE*>(strData.data()),
                                                  static_cast<DWORD>(strData.size()));
                               }
                           }
                           // The test holds no handle to the key any more when the tree is loaded.
                           // When hKey is the root it must not be closed twice.
                           if (hKey != hRoot)
                               RegCloseKey(hKey);
                           RegCloseKey(hRoot);
                           SettingsTree tree;
                           tree.LoadFromRegistry(HKEY_CURRENT_USER, kCaseKey);
                           ReadEverySetting(tree);
                       }};
    RunCampaign(family);
    // Removes the last case's key, so the campaign leaves nothing in the user's registry.
    RegDeleteTreeA(HKEY_CURRENT_USER, kCaseKey);
}
