// Lua blocks in effect text: splitting, evaluation with a material's
// variables, the functions blocks may call, and what hostile blocks cannot do.
#include <algorithm>

#include <gtest/gtest.h>

#include <lua.hpp>

#include "Effects/LuaFunctions.h"
#include "Effects/LuaHost.h"
#include "Engine/Effect.h"
#include "MemoryStorage.h"
#include "Utils/Log.h"

namespace
{

// Runs text with embedded Lua blocks through CLuaMetaText and checks the text that comes out, the
// variables reported missing and the lines added to the log. SetUp registers the effect functions
// on a LuaHost, points the text at it and mounts an in-memory storage of modules. Evaluate sets
// the source, parses, updates with a variable map and returns the result, leaving the missing
// names in m_Missing. The log is global and outlives a test, so checks read only what follows a
// mark of its size. The last test takes such text through Effect, from loading to compiling a
// copy.
class LuaMetaTextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterEffectLuaFunctions(m_Host);
        m_Text.m_pLuaHost = &m_Host;
        // loads counts how often this text ran in one Lua state: 1 after the first run, 2 if a
        // second require ran it again.
        m_Modules.Add("GEN.LUA", "loads = (loads or 0) + 1\nfunction Twice(s) return s .. s end\n");
        // The global evil tells whether the module ran: 1 if it did, nil if not.
        m_Modules.Add("EVIL.LUA", "evil = 1\n");
        // A function statement without a name is a syntax error, so this module cannot compile.
        m_Modules.Add("BROKEN.LUA", "function (\n");
        // The storage is registered by address, so TearDown must remove it before m_Modules is
        // destroyed with the fixture.
        Storage::GetMainStorage()->AddStorage(&m_Modules, true);
        m_LogMark = g_Log.GetText().size();
    }
    void TearDown() override { Storage::GetMainStorage()->RemoveStorage(&m_Modules); }

    // Parse must follow SetSource and come before Update, which runs the blocks found. Each call
    // overwrites m_Missing, so check it before evaluating again.
    std::string Evaluate(const std::string& strSource, const CLuaMetaText::VariableMap& variables = {})
    {
        m_Text.SetSource(strSource);
        m_Text.Parse();
        m_Missing = m_Text.Update(variables);
        return m_Text.GetResult();
    }
    std::string LogSinceStart() const { return g_Log.GetText().substr(m_LogMark); }

    // Declared before m_Text, which keeps a plain pointer to it, so the host is destroyed after
    // the text.
    LuaHost m_Host;
    CLuaMetaText m_Text;
    MemoryStorage m_Modules;
    std::set<std::string> m_Missing;
    size_t m_LogMark = 0;
};

TEST_F(LuaMetaTextTest, BlocksAreReplacedByWhatTheyPrint)
{
    // The fourth case keeps a stray closing tag and an unclosed opening one as plain text and
    // counts two blocks. It also shows that print puts nothing between its arguments and no
    // newline after them. In the last case a lone \n comes out as \r\n, while a \r\n already there
    // is not doubled.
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
    // Variables reach Lua as signed 32-bit numbers, so 0xFFFFFFFF prints as -1.
    const DWORD dwSeven = 7, dwNegative = 0xFFFFFFFF;
    // Empty is in the map with a null pointer: it reads as 0 like the absent Missing, but only the
    // absent name is reported.
    CLuaMetaText::VariableMap variables = {{"Seven", &dwSeven}, {"Negative", &dwNegative}, {"Empty", nullptr}};
    EXPECT_EQ("7,-1,0,0", Evaluate("<lua>print(Variable.Seven, ',', Variable.Negative, ',', Variable.Empty, ',', "
                                   "Variable.Missing)</lua>",
                                   variables));
    EXPECT_EQ((std::set<std::string>{"Missing"}), m_Missing);
}

TEST_F(LuaMetaTextTest, FailingBlockKeepsWhatItPrintedAndTheOthersStillRun)
{
    // The error ends the first block after its x was printed. The x stays, and the second block
    // still adds its y.
    EXPECT_EQ("x|y", Evaluate("<lua>print('x') error('boom')</lua>|<lua>print('y')</lua>"));
    const std::string strLog = LogSinceStart();
    EXPECT_NE(std::string::npos, strLog.find("Error CLuaMetaText::Update in block:\n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("print('x') error('boom')\n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("Error message: ")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("boom")) << strLog;
}

TEST_F(LuaMetaTextTest, RequireLoadsAModuleOncePerUpdateFromTheStorage)
{
    // Both blocks share one Lua state, and both spellings lead to GEN.LUA, so the second require
    // finds it loaded and loads stays at 1.
    EXPECT_EQ("abab1|1", Evaluate("<lua>require('Gen') print(Twice('ab'), loads)</lua>|"
                                  "<lua>require('GEN.lua') print(loads)</lua>"));
    // A fresh state for every update.
    EXPECT_EQ("1", Evaluate("<lua>require('gen') print(loads)</lua>"));
    // A module that fails to compile does not stop the block that requires it: print still runs
    // and finds no global named broken.
    EXPECT_EQ("nil", Evaluate("<lua>require('Broken') print(tostring(broken))</lua>"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error LoadLuaLibraries in file 'BROKEN.LUA' = 1 \n"));
}

TEST_F(LuaMetaTextTest, PrintToLogNamesTheFileAndBlock)
{
    LuaEvaluation::SetFileName("TEST.XML");
    // Blocks count from 0 and the empty one counts too, so the second logs as (1). Each argument
    // gets a log line of its own.
    Evaluate("<lua></lua><lua>PrintToLog('hello', 3)</lua>");
    const std::string strLog = LogSinceStart();
    EXPECT_NE(std::string::npos, strLog.find("TEST.XML(1) - hello \n")) << strLog;
    EXPECT_NE(std::string::npos, strLog.find("TEST.XML(1) - 3 \n")) << strLog;
}

TEST_F(LuaMetaTextTest, HostileBlocksCannotReachFilesOrProgramsAndNothingCrashes)
{
    // bError tells whether the block must log an error. Reading a function that was taken away
    // gives nil without one, while calling it raises one. The name '.*' must not act as a pattern:
    // if it did, it would load EVIL.LUA and print 1.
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
        // No chunk is loaded but the blocks' and modules' own text: LuaJIT
        // runs bytecode without verifying it.
        {"print(tostring(load), tostring(loadstring), tostring(string.dump), tostring(newproxy))", "nilnilnilnil",
         false},
        {"print('a') string.dump(print)", "a", true},
        // Pattern matching backtracks in C, out of the instruction budget's reach.
        {"print(tostring(string.find), tostring(string.gsub), tostring(string.match), tostring(string.gmatch))",
         "nilnilnilnil", false},
        {"print(string.format('%d-%s', 7, string.rep('ab', 2)), table.concat({1, 2}, ','))", "7-abab1,2", false},
    };
    for (const Case& c : cases)
    {
        // Marked anew for each case, so an error logged by an earlier block is not counted for
        // this one.
        const size_t nMark = g_Log.GetText().size();
        EXPECT_EQ(c.pszOutput, Evaluate(std::string("<lua>") + c.pszBlock + "</lua>")) << c.pszBlock;
        const bool bError = g_Log.GetText().find("Error CLuaMetaText::Update", nMark) != std::string::npos;
        EXPECT_EQ(c.bError, bError) << c.pszBlock;
    }
}

TEST_F(LuaMetaTextTest, BlocksThatWouldHoldTheProgramAreStoppedWithALogLine)
{
    // Each block runs until its budget, its memory or its output bound
    // stops it; the next block still runs.
    const char* const kBlocks[] = {
        "while true do end",
        "local function f() return f() end f()",
        "while true do pcall(function() while true do end end) end",
        "while true do pcall(error) end",
        "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
        "xpcall(function() error('x') end, function() while true do end end) while true do end",
        "local t = {3, 1, 2} table.sort(t, function(a, b) while true do end end)",
        "local s = 'x' while true do s = s .. s end",
        "local t = {} while true do t[#t + 1] = string.rep('x', 65536) end",
        "print(string.rep('x', 2^30))",
        "local s = string.rep('x', 1e6) for i = 1, 1e6 do print(s) end",
        "for i = 1, 1e7 do local v = Variable['v' .. i] end",
        "print(Variable[string.rep('n', 1e6)])",
        "for i = 1, 1e5 do require('m' .. i) end",
    };
    for (const char* pszBlock : kBlocks)
    {
        const size_t nMark = g_Log.GetText().size();
        const std::string strResult = Evaluate(std::string("<lua>") + pszBlock + "</lua>|<lua>print('next')</lua>");
        // The min keeps a result under four characters from wrapping the subtraction, which would
        // make substr throw instead of failing the check.
        EXPECT_EQ("next", strResult.substr(strResult.size() - std::min<size_t>(strResult.size(), 4))) << pszBlock;
        // One block may print up to 1 MiB; the 5 are the '|' and the 'next' of the second block.
        EXPECT_LE(strResult.size(), size_t(1u << 20) + 5) << pszBlock;
        const std::string strLog = g_Log.GetText().substr(nMark);
        EXPECT_NE(std::string::npos, strLog.find("Error CLuaMetaText::Update in block:\n")) << pszBlock;
        // The loop over Variable['v' .. i] asks for ten million different names, so the set of
        // missing ones needs a bound too.
        EXPECT_LE(m_Missing.size(), 256u) << pszBlock;
    }
    const size_t nMark = g_Log.GetText().size();
    // A bare loop neither allocates nor prints, so only the instruction budget can end it.
    Evaluate("<lua>while true do end</lua>");
    EXPECT_NE(std::string::npos, g_Log.GetText().find("budget of 250000 instructions", nMark));

    // Blocks that each spend their own budget: the evaluation's ends them all.
    std::string strText;
    // At 250000 instructions each, a hundred blocks could spend 25 million, so a bound per block
    // alone would still add up.
    for (int i = 0; i < 100; ++i)
        strText += "<lua>while true do end</lua>";
    Evaluate(strText + "<lua>print('last')</lua>");
    EXPECT_NE(std::string::npos, g_Log.GetText().find("the blocks used up their budget", nMark));
}

TEST_F(LuaMetaTextTest, BytecodeBlocksAndModulesAreRefused)
{
    // Bytecode of "print('ran')" made by a state of our own.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // This compiles the chunk and leaves it on the stack without running it.
    ASSERT_EQ(0, luaL_loadstring(L, "print('ran')"));
    lua_getglobal(L, "string");
    lua_getfield(L, -1, "dump");
    // The stack holds the chunk, the string table and dump, so -3 is the chunk; its copy becomes
    // dump's argument.
    lua_pushvalue(L, -3);
    ASSERT_EQ(0, lua_pcall(L, 1, 1, 0));
    size_t nLength = 0;
    const char* pszCode = lua_tolstring(L, -1, &nLength);
    // Copied with its length, since bytecode may hold zero bytes, and before lua_close frees Lua's
    // own string.
    const std::string strBytecode(pszCode, nLength);
    lua_close(L);
    // Compiled chunks start with the escape character; without it the refusals below would prove
    // nothing about bytecode.
    ASSERT_EQ('\x1b', strBytecode[0]);

    m_Modules.Add("BYTES.LUA", strBytecode);
    // The chunk would print 'ran', so an empty result shows that it never ran.
    EXPECT_EQ("", Evaluate("<lua>" + strBytecode + "</lua>"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error message: attempt to load chunk with wrong mode")) << LogSinceStart();
    EXPECT_EQ("", Evaluate("<lua>require('Bytes')</lua>"));
    EXPECT_NE(std::string::npos, LogSinceStart().find("Error LoadLuaLibraries in file 'BYTES.LUA' = 1 \n"));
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
    // The techniques depend on a material's variables, so loading yields just the name and the
    // conditions.
    EXPECT_TRUE(effect.m_Techniques.empty());

    Effect instance(effect);
    const DWORD dwRef = 77;
    // Update must come before CompileMetaText, which builds the techniques from the text the
    // blocks printed. Here Ref = 77 becomes Value="77" in that text and 77 in the render state.
    instance.m_MetaText.Update({{"Ref", &dwRef}});
    instance.CompileMetaText();
    EXPECT_TRUE(instance.m_bCompiled);
    ASSERT_EQ(1u, instance.m_Techniques.size());
    EXPECT_EQ(77u, instance.m_Techniques[0].GetPasses().at(0).m_RenderStates.at(0).pVariable->m_dwValue);

    Effect plain;
    // Text without a Lua block is no meta effect, so LoadMetaText returns false; 9 is the length
    // of "<Effect/>".
    EXPECT_FALSE(plain.LoadMetaText("<Effect/>", 9));
    // The first Condition is broken by a newline and is passed over. B is the first one whole on
    // its line and is kept; C, a second one, is logged and dropped.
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
