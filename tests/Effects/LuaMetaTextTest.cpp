// Lua blocks in effect text: splitting, evaluation with a material's
// variables, the functions blocks may call, and what hostile blocks cannot do.
#include <gtest/gtest.h>

#include "Effects/LuaFunctions.h"
#include "Effects/LuaHost.h"
#include "Engine/Effect.h"
#include "MemoryStorage.h"
#include "Utils/Log.h"

namespace
{

class LuaMetaTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEffectLuaFunctions(m_Host);
        m_Text.m_pLuaHost = &m_Host;
        m_Modules.Add("GEN.LUA", "loads = (loads or 0) + 1\nfunction Twice(s) return s .. s end\n");
        m_Modules.Add("EVIL.LUA", "evil = 1\n");
        m_Modules.Add("BROKEN.LUA", "function (\n");
        Storage::GetMainStorage()->AddStorage(&m_Modules, true);
        m_LogMark = g_Log.GetText().size();
    }
    void TearDown() override { Storage::GetMainStorage()->RemoveStorage(&m_Modules); }

    std::string Evaluate(const std::string& strSource, const CLuaMetaText::VariableMap& variables = {})
    {
        m_Text.SetSource(strSource);
        m_Text.Parse();
        m_Missing = m_Text.Update(variables);
        return m_Text.GetResult();
    }
    std::string LogSinceStart() const { return g_Log.GetText().substr(m_LogMark); }

    LuaHost m_Host;
    CLuaMetaText m_Text;
    MemoryStorage m_Modules;
    std::set<std::string> m_Missing;
    size_t m_LogMark = 0;
};

TEST_F(LuaMetaTextTest, BlocksAreReplacedByWhatTheyPrint)
{
    struct Case
    {
        const char* pszSource;
        const char* pszResult;
        size_t nBlocks;
    } cases[] = {
        {"A<lua>print('x')</lua>B", "AxB", 1},
        {"<lua></lua>", "", 1},
        {"no blocks at all", "no blocks at all", 0},
        {"</lua>A<lua>print(1, 'b')</lua><lua>print(2.5)</lua><lua>open", "</lua>A1b2.5<lua>open", 2},
        {"<lua>print('a\\nb', 'c\\r\\nd')</lua>", "a\r\nbc\r\nd", 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.pszResult, Evaluate(c.pszSource)) << c.pszSource;
        EXPECT_EQ(c.nBlocks, m_Text.m_Blocks.size()) << c.pszSource;
    }
}

TEST_F(LuaMetaTextTest, VariablesReadTheMapAndReportWhatItLacks)
{
    const DWORD dwSeven = 7, dwNegative = 0xFFFFFFFF;
    CLuaMetaText::VariableMap variables = {{"Seven", &dwSeven}, {"Negative", &dwNegative}, {"Empty", nullptr}};
    EXPECT_EQ("7,-1,0,0", Evaluate("<lua>print(Variable.Seven, ',', Variable.Negative, ',', Variable.Empty, ',', "
                                   "Variable.Missing)</lua>",
                                   variables));
    EXPECT_EQ((std::set<std::string>{"Missing"}), m_Missing);
}

TEST_F(LuaMetaTextTest, FailingBlockKeepsWhatItPrintedAndTheOthersStillRun)
{
    EXPECT_EQ("x|y", Evaluate("<lua>print('x') error('boom')</lua>|<lua>print('y')</lua>"));
    const std::string strLog = LogSinceStart();
    EXPECT_NE(std::string::npos, strLog.find("Error CLuaMetaText::Update in block:\n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("print('x') error('boom')\n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Error message: ")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("boom")) << strLog;
}

TEST_F(LuaMetaTextTest, RequireLoadsAModuleOncePerUpdateFromTheStorage)
{
    EXPECT_EQ("abab1|1", Evaluate("<lua>require('Gen') print(Twice('ab'), loads)</lua>|"
                                  "<lua>require('GEN.lua') print(loads)</lua>"));
    // A fresh state for every update.
    EXPECT_EQ("1", Evaluate("<lua>require('gen') print(loads)</lua>"));
    EXPECT_EQ("nil", Evaluate("<lua>require('Broken') print(tostring(broken))</lua>"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error LoadLuaLibraries in file 'BROKEN.LUA' = 1 \n"));
}

TEST_F(LuaMetaTextTest, PrintToLogNamesTheFileAndBlock)
{
    LuaEvaluation::SetFileName("TEST.XML");
    Evaluate("<lua></lua><lua>PrintToLog('hello', 3)</lua>");
    const std::string strLog = LogSinceStart();
    EXPECT_NE(std::string::npos, strLog.find("TEST.XML(1) - hello \n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("TEST.XML(1) - 3 \n")) << strLog;
}

TEST_F(LuaMetaTextTest, HostileBlocksCannotReachFilesOrProgramsAndNothingCrashes)
{
    struct Case
    {
        const char* pszBlock;
        const char* pszOutput;
        bool bError;
    } cases[] = {
        {"print(tostring(os.execute))", "nil", false},
        {"os.execute('calc')", "", true},
        {"print(tostring(io))", "nil", false},
        {"io.open('C:\\\\windows\\\\win.ini')", "", true},
        {"print(tostring(dofile), tostring(loadfile))", "nilnil", false},
        {"dofile('values.txt')", "", true},
        {"print(tostring(os.remove), tostring(os.getenv))", "nilnil", false},
        {"print(type(os.time()), type(os.clock()))", "numbernumber", false},
        {"require('.*') print(tostring(evil))", "nil", false},
        {"require('EVIL') print(tostring(evil))", "1", false},
        {"require({})", "", true},
        // A damaged name of 100000 characters once hung the storage's name pattern.
        {"require(string.rep('(', 100000)) print('done')", "done", false},
        {"print({})", "", true},
        {"PrintToLog(print)", "", true},
        {"print(tostring(package), tostring(debug))", "nilnil", false},
    };
    for (const Case& c : cases)
    {
        const size_t nMark = g_Log.GetText().size();
        EXPECT_EQ(c.pszOutput, Evaluate(std::string("<lua>") + c.pszBlock + "</lua>")) << c.pszBlock;
        const bool bError = g_Log.GetText().find("Error CLuaMetaText::Update", nMark) != std::string::npos;
        EXPECT_EQ(c.bError, bError) << c.pszBlock;
    }
}

TEST(MetaEffectTest, HeaderBlocksComeFromOneLineEachAndTheTextCompilesPerMaterial)
{
    LuaHost host;
    RegisterEffectLuaFunctions(host);
    const std::string strText = "<Effect>\n<Name>Meta</Name>\n<Condition><Texture>Diffuse</Texture></Condition>\n"
                                "<Technique><Name>T</Name><Pass><lua>print(string.format("
                                "'<RenderState State=\"AlphaRef\" Value=\"%d\"/>', Variable.Ref))</lua></Pass>"
                                "</Technique></Effect>";
    Effect effect;
    effect.m_MetaText.m_pLuaHost = &host;
    ASSERT_TRUE(effect.LoadMetaText(strText.data(), strText.size()));
    EXPECT_TRUE(effect.m_bMeta);
    EXPECT_EQ("Meta", effect.GetName());
    ASSERT_EQ(1u, effect.m_Conditions.size());
    EXPECT_TRUE(effect.m_Techniques.empty());

    Effect instance(effect);
    const DWORD dwRef = 77;
    instance.m_MetaText.Update({{"Ref", &dwRef}});
    instance.CompileMetaText();
    EXPECT_TRUE(instance.m_bCompiled);
    ASSERT_EQ(1u, instance.m_Techniques.size());
    EXPECT_EQ(77u, instance.m_Techniques[0].GetPasses().at(0).m_RenderStates.at(0).pVariable->m_dwValue);

    Effect plain;
    EXPECT_FALSE(plain.LoadMetaText("<Effect/>", 9));
    const std::string strSpread = "<lua></lua><Condition>\n<Texture>A</Texture></Condition>"
                                  "<Condition><Texture>B</Texture></Condition><Condition><Texture>C</Texture></Condition>";
    const size_t nMark = g_Log.GetText().size();
    Effect spread;
    ASSERT_TRUE(spread.LoadMetaText(strSpread.data(), strSpread.size()));
    ASSERT_EQ(1u, spread.m_Conditions.size());
    EXPECT_EQ("B", spread.m_Conditions[0].first);
    EXPECT_NE(std::string::npos, g_Log.GetText().find("Error: second Condition block in meta effect \n", nMark));
}

} // namespace
