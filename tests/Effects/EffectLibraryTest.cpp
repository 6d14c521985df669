// The effect library: listing and headers, selection by name pattern and
// map set, lazy parsing, observers, meta-effect instances, and the player's
// own effects with their generator script.
#include <gtest/gtest.h>

#include "EffectReaderFixture.h"
#include "Effects/EffectManager.h"
#include "MemoryStorage.h"

namespace
{

// Writes the smallest text the library can both list by header and parse: a name, one Texture
// element per condition in the order given, and a technique of the same name with one empty pass.
// No conditions gives an empty Condition element, which matches an empty map set. Nothing is
// escaped, so names must hold no XML markup characters.
std::string EffectText(const std::string& strName, const std::vector<std::string>& conditions)
{
    std::string strText = "<Effect><Name>" + strName + "</Name><Condition>";
    for (const std::string& strTexture : conditions)
        strText += "<Texture>" + strTexture + "</Texture>";
    return strText + "</Condition><Technique><Name>" + strName + "</Name><Pass/></Technique></Effect>";
}

// Fills a storage in memory with eleven files, each there for one rule of the library. Tests may
// add more files, but must do so before they construct the manager that lists them.
class EffectLibraryTest : public FakeDeviceTest
{
protected:
    void SetUp() override
    {
        FakeDeviceTest::SetUp();
        m_Storage.Add("Basic.xml", EffectText("Basic", {}));
        // The upper-case extension must be listed like the others, and the file name differs from
        // the effect's name in case, so the two cannot be mixed up unnoticed.
        m_Storage.Add("BASICDIFFUSE.XML", EffectText("BasicDiffuse", {"Diffuse"}));
        m_Storage.AddUnopenable("Vanished.xml");
        m_Storage.Add("Empty.xml", "");
        m_Storage.Add("notes.txt", "not an effect");
        m_Storage.Add("BasicDiffuseBumpLight.xml", EffectText("BasicDiffuseBumpLight", {"Diffuse", "Bump", "Light"}));
        m_Storage.Add("BasicBumpDiffuse.xml", EffectText("BasicBumpDiffuse", {"Bump", "Diffuse"}));
        // The condition differs from that of BasicDiffuse in letter case alone, so this effect
        // shows that map names are compared case-sensitively.
        m_Storage.Add("Lower.xml", EffectText("BasicLower", {"diffuse"}));
        // Has the same map set as BasicDiffuse, so only the name pattern can tell the two apart.
        m_Storage.Add("Moon.xml", EffectText("Moon", {"Diffuse"}));
        m_Storage.Add("Broken.xml", "<Effect><Name>Broken</Name><Condition/><Technique><Pass>");
        m_Storage.Add("Meta.xml", "<Effect>\n<Name>MetaLight</Name>\n<Condition><Texture>Light</Texture></Condition>\n"
                                  "<lua>print('')</lua></Effect>");
    }

    MemoryStorage m_Storage;
};

TEST_F(EffectLibraryTest, SelectsTheFirstEffectWhoseNameAndExactMapSetMatch)
{
    EffectManager manager(&m_Storage);
    struct Case
    {
        std::vector<std::string> maps;
        const char* pszPattern;
        const char* pszEffect; // null: none
    } cases[] = {
        {{}, "Basic.*", "Basic"},
        {{"Diffuse"}, "Basic.*", "BasicDiffuse"},
        {{"Diffuse", "Bump"}, "Basic.*", "BasicBumpDiffuse"},
        {{"Bump", "Diffuse", "Light"}, "Basic.*", "BasicDiffuseBumpLight"},
        {{"Diffuse"}, "Basic", nullptr},   // a full match of the name
        {{"Diffuse"}, "Moon", "Moon"},
        {{"diffuse"}, "Basic.*", "BasicLower"},
        {{"Light"}, "Meta.*", "MetaLight"},
        {{"Specular"}, ".*", nullptr},
        {{}, "Broken", nullptr},           // its Condition is empty but so is the map set: see below
        {{}, "(", nullptr},                // not a regular expression
    };
    // One manager serves all rows, so effects parsed for an earlier row are still there for the
    // later ones.
    for (const Case& c : cases)
    {
        Effect* pEffect = manager.FindEffect(c.maps, c.pszPattern);
        std::string strName = pEffect ? pEffect->GetName() : "(none)";
        if (std::string(c.pszPattern) == "Broken")
        {
            // A cut file is chosen by its header but parses to no technique.
            ASSERT_NE(nullptr, pEffect);
            EXPECT_TRUE(pEffect->m_Techniques.empty());
            continue;
        }
        // Comparing names instead of pointers lets one line cover both outcomes, as a null result
        // has already become "(none)".
        EXPECT_EQ(c.pszEffect ? c.pszEffect : "(none)", strName) << c.pszPattern;
    }
    // Parsing waits until an effect is chosen, so this message exists only because the loop above
    // asked for Broken.
    EXPECT_NE(std::string::npos, LogSinceStart().find("Messages on load effect file Broken.xml:\n"));
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("Error: effect file Vanished.xml cannot be read; it is left out of the effect library\n"));
    EXPECT_NE(std::string::npos,
              LogSinceStart().find("Error: effect file Empty.xml cannot be read; it is left out of the effect library\n"));
    // Eleven files were added; notes.txt is no effect file, and Vanished.xml and Empty.xml cannot
    // be read, which leaves 8. Broken.xml counts, because its header is whole.
    EXPECT_EQ(8u, manager.GetLibrary().size());
}

TEST_F(EffectLibraryTest, AnEffectWithANameOfThousandsOfCharactersIsLeftOut)
{
    // Matching such a name against "Basic.*" once ran the main thread out of stack.
    m_Storage.Add("Long.xml", EffectText("Basic" + std::string(100000, 'x'), {"Specular"}));
    // "Basic" has 5 characters, so 5 + 251 = 256 is just within the limit, while the other file's
    // 5 + 100000 = 100005 is beyond it. No effect from SetUp asks for Specular, so only these two
    // could match.
    m_Storage.Add("Short.xml", EffectText("Basic" + std::string(251, 'x'), {"Specular"}));
    EffectManager manager(&m_Storage);
    Effect* pEffect = manager.FindEffect({"Specular"}, "Basic.*");
    ASSERT_NE(nullptr, pEffect);
    EXPECT_EQ(256u, pEffect->GetName().size());
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error: effect file Long.xml names its effect with 100005 "
                                                      "characters (at most 256); it is left out of the effect library\n"));
}

TEST_F(EffectLibraryTest, ParsesEachFileOnceOnFirstChoiceAndKeepsMetaEffectsAsText)
{
    EffectManager manager(&m_Storage);
    Effect* pFirst = manager.FindEffect({"Diffuse"}, "BasicDiffuse");
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(1u, pFirst->m_Techniques.size());
    // Another pattern that leads to the same file must return the same object; a second parse
    // would give a different pointer.
    EXPECT_EQ(pFirst, manager.FindEffect({"Diffuse"}, "Basic.*"));
    EXPECT_EQ("BASICDIFFUSE.XML", pFirst->m_strFileName);

    Effect* pMeta = manager.FindEffect({"Light"}, "MetaLight");
    ASSERT_NE(nullptr, pMeta);
    EXPECT_TRUE(pMeta->m_bMeta);
    EXPECT_TRUE(pMeta->m_Techniques.empty());
    // The text keeps a plain pointer to the manager's Lua host, so it can be run only while that
    // manager exists.
    EXPECT_EQ(&manager.GetLuaHost(), pMeta->m_MetaText.m_pLuaHost);

    // Instances per file and variable values.
    manager.AddMetaEffectInstance("Meta.xml", {{"LightTexCoordIndex", 1}}, *pMeta);
    // File name and variable values together form the key: value 1 finds the instance just added,
    // value 2 finds nothing.
    EXPECT_NE(nullptr, manager.FindMetaEffectInstance("Meta.xml", {{"LightTexCoordIndex", 1}}));
    EXPECT_EQ(nullptr, manager.FindMetaEffectInstance("Meta.xml", {{"LightTexCoordIndex", 2}}));
}

// Counts its calls and ignores the effect. It does not deregister itself, so leaving the library
// at destruction has to be the work of the base class.
class CountingObserver : public EffectUpdateObserver
{
public:
    void OnEffectUpdate(std::shared_ptr<Effect>) override { ++m_nUpdates; }
    int m_nUpdates = 0;
};

TEST_F(EffectLibraryTest, ObserversHearUpdatesUntilRemovedAndLeaveOnDestruction)
{
    // GetInstance also stores the new manager in the global pointer, which is why this test has to
    // clear and delete it at the end.
    EffectManager* pManager = EffectManager::GetInstance(&m_Storage);
    ASSERT_EQ(pManager, g_pEffectManager);
    {
        CountingObserver twice, once;
        pManager->AddObserver(&twice);
        pManager->AddObserver(&once);
        // A second registration of the same observer is kept and not merged, so the first
        // notification reaches it twice.
        pManager->AddObserver(&twice);
        pManager->NotifyObservers(std::make_shared<Effect>());
        EXPECT_EQ(2, twice.m_nUpdates);
        EXPECT_EQ(1, once.m_nUpdates);
        // One call takes out both registrations: the count stays at 2, where a single one left
        // over would raise it to 3.
        pManager->RemoveObserver(&twice);
        pManager->NotifyObservers(std::make_shared<Effect>());
        EXPECT_EQ(2, twice.m_nUpdates);
        EXPECT_EQ(2, once.m_nUpdates);
    }
    // Both left the library when they were destroyed.
    pManager->NotifyObservers(std::make_shared<Effect>());
    g_pEffectManager = nullptr;
    delete pManager;
}

TEST_F(EffectLibraryTest, ThePlayersMetaEffectWritesItsStagesPerMaterial)
{
    // The player's own effects and generator script, from this program's resources.
    EffectManager manager(Storage::GetMainStorage());
    EXPECT_EQ("Basic", manager.FindEffect({}, "Basic.*")->GetName());
    // The maps are named in the opposite order to the effect's name; order must not matter for the
    // choice.
    Effect* pMeta = manager.FindEffect({"Light", "Diffuse"}, "Basic.*");
    ASSERT_NE(nullptr, pMeta);
    EXPECT_EQ("BasicDiffuseLight", pMeta->GetName());
    ASSERT_TRUE(pMeta->m_bMeta);

    // Works on a copy, so the variable values and compiled techniques go to the instance and the
    // library's own meta-effect stays as loaded.
    Effect instance(*pMeta);
    const DWORD dwDiffuse = 0, dwLight = 1;
    // Update takes the variables by address and returns the names it found no value for; an empty
    // set means the script can run with all it needs.
    const std::set<std::string> missing =
        instance.m_MetaText.Update({{"DiffuseTexCoordIndex", &dwDiffuse}, {"LightTexCoordIndex", &dwLight}});
    EXPECT_TRUE(missing.empty());
    const size_t nMark = g_Log.GetText().size();
    instance.CompileMetaText();
    EXPECT_EQ(std::string::npos, g_Log.GetText().find("Messages on load meta effect", nMark)) << g_Log.GetText().substr(nMark);
    ASSERT_EQ(1u, instance.m_Techniques.size());
    const Pass& pass = instance.m_Techniques[0].GetPasses().at(0);
    ASSERT_EQ(2u, pass.m_Textures.size());
    // The compiled pass must point to the technique's own variable, or a light map set there by
    // name would never reach stage 1.
    EXPECT_EQ(instance.m_Techniques[0].GetVariable("Light").pVariable, pass.m_Textures[1].pVariable);
    // The light map reads coordinate set 1.
    bool bFound = false;
    for (const Pass::StageStateEntry& entry : pass.m_TextureStageStates)
        if (entry.stage == 1 && entry.type == D3DTSS_TEXCOORDINDEX)
            bFound = entry.pVariable->m_dwValue == 1;
    EXPECT_TRUE(bFound);
}

} // namespace
