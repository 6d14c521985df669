// What Lua blocks of effects can call. No C++ exception may cross a Lua
// frame: every function does its work inside a try block and raises its Lua
// error only after the C++ objects of that work are gone.
#include "Effects/LuaFunctions.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include <lua.hpp>

#include "Effects/LuaHost.h"
#include "Utils/Log.h"
#include "Utils/Storage.h"

namespace
{

struct Evaluation
{
    const MetaVariableMap* pVariables = nullptr;
    std::string strOutput;
    std::set<std::string> missingNames;
    std::set<std::string> loadedPaths;
    int nBlockIndex = 0;
    std::string strFileName;
    size_t nLogged = 0; // bytes "PrintToLog" wrote in this evaluation
    const char* pszError = nullptr; // why the running function refused its call
};

Evaluation& Current()
{
    static Evaluation s_Evaluation;
    return s_Evaluation;
}

// Names a block may read that the material lacks, in one evaluation: each
// one becomes a variable of the material and part of its instance key.
const size_t kMaxMissingNames = 256;
const size_t kMaxVariableName = 256;

// What the blocks of one evaluation may print (an effect text is a few
// kilobytes) and write to the log; the strings a block makes are bounded
// only by its memory budget, and every print would copy one again.
const size_t kMaxOutput = 1u << 20;
const size_t kMaxLogged = 64u << 10;

// Where "require" looks for a module: the name with ".lua", then as given.
const char* const kModulePatterns[] = {"?.lua", "?"};
const size_t kMaxModuleName = 260;
const size_t kMaxModulePaths = 64;

bool IsTextArgument(lua_State* L, int nIndex)
{
    const int type = lua_type(L, nIndex);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

std::string ArgumentText(lua_State* L, int nIndex)
{
    size_t nLength = 0;
    const char* pszText = lua_tolstring(L, nIndex, &nLength);
    return std::string(pszText, nLength);
}

// A storage pattern that matches exactly this name (in any letter case).
std::string LiteralPattern(const std::string& strName)
{
    std::string strPattern;
    for (char c : strName)
    {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            strPattern += '\\';
        strPattern += c;
    }
    return strPattern;
}

void RunModule(lua_State* L, Storage::IStorage* pStorage, const std::string& strName)
{
    Storage::IStorageFile* pFile = pStorage->OpenFile(strName.c_str());
    if (!pFile)
        return;
    const uint32_t nSize = pFile->GetSize();
    std::vector<char> text(nSize + 1, '\0');
    const bool bRead = nSize == 0 || pFile->Read(text.data(), nSize);
    pStorage->CloseFile(pFile);
    // Text only: LuaJIT runs bytecode without verifying it.
    if (!bRead || luaL_loadbufferx(L, text.data(), nSize, strName.c_str(), "t") != 0 ||
        lua_pcall(L, 0, LUA_MULTRET, 0) != 0)
    {
        LogPrintf(&g_Log, "Error LoadLuaLibraries in file '%s' = %i \n", strName.c_str(), 1);
        lua_settop(L, 0);
    }
}

// Each returns false for an argument that is neither a string nor a number.
bool Print(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    for (int i = 1; i <= nArguments; ++i)
    {
        if (!IsTextArgument(L, i))
            return false;
        size_t nLength = 0;
        const char* pszText = lua_tolstring(L, i, &nLength);
        std::string& strOutput = Current().strOutput;
        if (nLength > kMaxOutput - std::min(strOutput.size(), kMaxOutput))
        {
            Current().pszError = "print: the blocks' output passed 1 MB";
            return false;
        }
        strOutput.append(pszText, nLength);
    }
    return true;
}

bool PrintToLog(lua_State* L)
{
    const int nArguments = lua_gettop(L);
    for (int i = 1; i <= nArguments; ++i)
    {
        if (!IsTextArgument(L, i))
            return false;
        // Past its share of the log the script's lines are dropped.
        if (Current().nLogged >= kMaxLogged)
            continue;
        const std::string strText = ArgumentText(L, i).substr(0, kMaxLogged);
        Current().nLogged += strText.size();
        LogPrintf(&g_Log, "%s(%i) ", Current().strFileName.c_str(), Current().nBlockIndex);
        LogPrintf(&g_Log, "- %s \n", strText.c_str());
    }
    return true;
}

bool Require(lua_State* L)
{
    std::vector<std::string> names;
    const int nArguments = lua_gettop(L);
    for (int i = 1; i <= nArguments; ++i)
    {
        if (!IsTextArgument(L, i))
            return false;
        names.push_back(ArgumentText(L, i));
    }
    lua_settop(L, 0);
    Storage::IStorage* pStorage = Storage::GetMainStorage();
    for (const std::string& strModule : names)
    {
        // No file has a longer name; the storage pattern of a damaged name of
        // thousands of characters would run the pattern compiler out of stack.
        if (strModule.size() > kMaxModuleName)
        {
            LogPrintf(&g_Log, "Error: require: a module name of %u characters names no file; nothing is loaded\n",
                      static_cast<unsigned>(strModule.size()));
            continue;
        }
        for (const char* pszPattern : kModulePatterns)
        {
            std::string strPath = pszPattern;
            strPath.replace(strPath.find('?'), 1, strModule);
            // Names match files in any letter case, so a path loads once in any case.
            std::string strKey = strPath;
            for (char& c : strKey)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (Current().loadedPaths.count(strKey))
                continue;
            // Every new name is a search of the storage's folders.
            if (Current().loadedPaths.size() >= kMaxModulePaths)
            {
                Current().pszError = "require: more than 64 module names in one evaluation";
                return false;
            }
            Current().loadedPaths.insert(strKey);
            std::vector<std::string> files;
            pStorage->FindFiles(LiteralPattern(strPath).c_str(), &files);
            for (const std::string& strFile : files)
                RunModule(L, pStorage, strFile);
        }
    }
    return true;
}

// False for a missing name past the bounds above.
bool PushVariable(lua_State* L)
{
    const int type = lua_type(L, 2);
    if (type != LUA_TSTRING && type != LUA_TNUMBER)
    {
        lua_pushvalue(L, 2);
        return true;
    }
    const std::string strName = ArgumentText(L, 2);
    const MetaVariableMap* pVariables = Current().pVariables;
    auto it = pVariables ? pVariables->find(strName) : MetaVariableMap::const_iterator();
    if (pVariables && it != pVariables->end())
    {
        lua_pushnumber(L, it->second ? static_cast<lua_Number>(static_cast<int32_t>(*it->second)) : 0);
        return true;
    }
    std::set<std::string>& missing = Current().missingNames;
    if (!missing.count(strName) && (missing.size() >= kMaxMissingNames || strName.size() > kMaxVariableName))
        return false;
    missing.insert(strName);
    lua_pushnumber(L, 0);
    return true;
}

// Runs the work; a bad argument or a C++ exception becomes a Lua error once
// the work's C++ objects are gone.
int Guarded(lua_State* L, bool (*pWork)(lua_State*), int nResults)
{
    bool bOk = false;
    Current().pszError = nullptr;
    try
    {
        bOk = pWork(L);
    }
    catch (...)
    {
        bOk = false;
    }
    if (!bOk)
        return luaL_error(L, "%s", Current().pszError ? Current().pszError : "incorrect argument");
    return nResults;
}

int LuaPrint(lua_State* L)
{
    return Guarded(L, Print, 0);
}

int LuaPrintToLog(lua_State* L)
{
    return Guarded(L, PrintToLog, 0);
}

int LuaRequire(lua_State* L)
{
    return Guarded(L, Require, 0);
}

} // namespace

namespace LuaEvaluation
{

void Begin(const MetaVariableMap* pVariables)
{
    Evaluation& evaluation = Current();
    evaluation.pVariables = pVariables;
    evaluation.loadedPaths.clear();
    evaluation.missingNames.clear();
    evaluation.strOutput.clear();
    evaluation.nLogged = 0;
}

void End()
{
    Current().pVariables = nullptr;
}

void SetBlockIndex(int nIndex)
{
    Current().nBlockIndex = nIndex;
}

void SetFileName(const std::string& strFileName)
{
    Current().strFileName = strFileName;
}

std::string& Output()
{
    return Current().strOutput;
}

const std::set<std::string>& MissingNames()
{
    return Current().missingNames;
}

} // namespace LuaEvaluation

void RegisterEffectLuaFunctions(LuaHost& host)
{
    host.RegisterFunction(LuaPrintToLog, "PrintToLog");
    host.RegisterFunction(LuaRequire, "require");
    host.RegisterFunction(LuaPrint, "print");
}

int LuaVariableIndex(lua_State* L)
{
    bool bOk = false;
    try
    {
        bOk = PushVariable(L);
    }
    catch (...)
    {
        bOk = false;
    }
    if (!bOk)
        return luaL_error(L, "Variable: more than %d unknown names, or a name longer than %d characters",
                          static_cast<int>(kMaxMissingNames), static_cast<int>(kMaxVariableName));
    return 1;
}
