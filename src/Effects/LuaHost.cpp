// The effect library's Lua state and what it offers the blocks.
#include "Effects/LuaHost.h"

#include <cstdlib>

#include <lua.hpp>

#include "Effects/LuaFunctions.h"

namespace
{

const char kVariableTable[] = "Variable";
const char kHostKey[] = "LuaHost";
// The hook counts instructions in steps of this many.
const int kHookInterval = 1000;

void OpenLibrary(lua_State* L, lua_CFunction pOpen, const char* pszName)
{
    // LuaJIT wants its openers called through Lua.
    lua_pushcfunction(L, pOpen);
    lua_pushstring(L, pszName);
    lua_call(L, 1, 0);
}

void RemoveField(lua_State* L, const char* pszTable, const char* pszName)
{
    if (pszTable)
        lua_getglobal(L, pszTable);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    lua_pushnil(L);
    lua_setfield(L, -2, pszName);
    lua_pop(L, 1);
}

} // namespace

struct LuaHostAccess
{
    static LuaHost* Of(lua_State* L)
    {
        lua_getfield(L, LUA_REGISTRYINDEX, kHostKey);
        LuaHost* pHost = static_cast<LuaHost*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        return pHost;
    }

    // Counts the running block's instructions. Once a budget is spent the
    // hook raises an error at every instruction, so that a block which
    // catches the error (pcall, a coroutine) cannot run on.
    static void CountHook(lua_State* L, lua_Debug*)
    {
        LuaHost* pHost = Of(L);
        if (!pHost)
            return;
        if (!pHost->m_bBudgetSpent)
        {
            pHost->m_nBlockInstructionsLeft -= kHookInterval;
            pHost->m_nEvaluationInstructionsLeft -= kHookInterval;
            if (pHost->m_nBlockInstructionsLeft > 0)
                return;
            pHost->m_bBudgetSpent = true;
            lua_sethook(L, CountHook, LUA_MASKCOUNT, 1);
        }
        luaL_error(L, "the block ran past its budget of %d instructions and was stopped",
                   static_cast<int>(LuaHost::kBlockInstructions));
    }

    // The C library's allocator, refusing what would take the state past
    // its memory budget (Lua then raises "not enough memory").
    static void* Allocate(void* pUser, void* pBlock, size_t nOldSize, size_t nNewSize)
    {
        LuaHost* pHost = static_cast<LuaHost*>(pUser);
        const size_t nOld = pBlock ? nOldSize : 0;
        if (nNewSize == 0)
        {
            free(pBlock);
            pHost->m_nMemoryUsed -= nOld;
            return nullptr;
        }
        if (nNewSize > nOld && nNewSize - nOld > LuaHost::kMemoryBytes - pHost->m_nMemoryUsed)
            return nullptr;
        void* pNew = realloc(pBlock, nNewSize);
        if (pNew)
            pHost->m_nMemoryUsed = pHost->m_nMemoryUsed - nOld + nNewSize;
        return pNew;
    }
};

LuaHost::LuaHost()
    : m_pState(nullptr),
      m_strTableName(kVariableTable),
      m_nMemoryUsed(0),
      m_nBlockInstructionsLeft(kBlockInstructions),
      m_nEvaluationInstructionsLeft(kEvaluationInstructions),
      m_bBudgetSpent(false)
{
    CreateState();
    InitVariableTable();
}

LuaHost::~LuaHost()
{
    CloseState();
}

void LuaHost::CreateState()
{
    m_nMemoryUsed = 0;
    m_pState = lua_newstate(LuaHostAccess::Allocate, this);
    // A 64-bit LuaJIT without its 64-bit object mode allocates only by itself.
    if (!m_pState)
        m_pState = luaL_newstate();
    lua_State* L = m_pState;
    // Hooks do not run inside compiled traces: the blocks are interpreted.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_pushlightuserdata(L, this);
    lua_setfield(L, LUA_REGISTRYINDEX, kHostKey);
    m_nEvaluationInstructionsLeft = kEvaluationInstructions;
    m_nBlockInstructionsLeft = kBlockInstructions;
    m_bBudgetSpent = false;
    lua_sethook(L, LuaHostAccess::CountHook, LUA_MASKCOUNT, kHookInterval);
    OpenLibraries();
}

void LuaHost::CloseState()
{
    if (!m_pState)
        return;
    lua_close(m_pState);
    m_pState = nullptr;
}

void LuaHost::OpenLibraries()
{
    lua_State* L = m_pState;
    OpenLibrary(L, luaopen_base, "");
    OpenLibrary(L, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(L, luaopen_math, LUA_MATHLIBNAME);
    OpenLibrary(L, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(L, luaopen_os, LUA_OSLIBNAME);

    // Effect text may come from a disk folder: no file loading but our own
    // "require", no chunk loading at all (a string may hold bytecode, which
    // LuaJIT runs unverified), no functions turned back into bytecode, no
    // userdata finalizers (they run with hooks off, past any budget), and
    // no pattern matching (its backtracking runs in C, where the
    // instruction budget cannot stop it). Of os only the clocks.
    for (const char* pszName : {"dofile", "loadfile", "load", "loadstring", "newproxy"})
        RemoveField(L, nullptr, pszName);
    for (const char* pszName : {"dump", "find", "match", "gmatch", "gsub"})
        RemoveField(L, LUA_STRLIBNAME, pszName);
    lua_getglobal(L, LUA_OSLIBNAME);
    lua_newtable(L);
    for (const char* pszName : {"time", "clock"})
    {
        lua_getfield(L, -2, pszName);
        lua_setfield(L, -2, pszName);
    }
    lua_setglobal(L, LUA_OSLIBNAME);
    lua_pop(L, 1);
}

void LuaHost::Recreate()
{
    CloseState();
    CreateState();
    InitVariableTable();
    for (const auto& function : m_Functions)
    {
        lua_pushcfunction(m_pState, function.first);
        lua_setglobal(m_pState, function.second.c_str());
    }
}

void LuaHost::InitVariableTable()
{
    if (m_strTableName.empty())
        return;
    lua_State* L = m_pState;
    lua_newtable(L);
    lua_pushcfunction(L, LuaVariableIndex);
    lua_setglobal(L, "__variable_index");
    lua_newtable(L);
    lua_pushcfunction(L, LuaVariableIndex);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
    lua_setglobal(L, m_strTableName.c_str());
}

void LuaHost::RegisterFunction(lua_CFunction pFunction, const char* pszName)
{
    m_Functions.push_back(std::make_pair(pFunction, std::string(pszName)));
    lua_pushcfunction(m_pState, pFunction);
    lua_setglobal(m_pState, pszName);
}

bool LuaHost::BeginBlock()
{
    if (m_nEvaluationInstructionsLeft <= 0)
        return false;
    m_nBlockInstructionsLeft = kBlockInstructions < m_nEvaluationInstructionsLeft ? kBlockInstructions
                                                                                  : m_nEvaluationInstructionsLeft;
    m_bBudgetSpent = false;
    lua_sethook(m_pState, LuaHostAccess::CountHook, LUA_MASKCOUNT, kHookInterval);
    return true;
}

bool LuaHost::RunText(const char* pText, size_t nSize, const char* pszChunkName)
{
    lua_State* L = m_pState;
    return luaL_loadbufferx(L, pText, nSize, pszChunkName, "t") == 0 && lua_pcall(L, 0, LUA_MULTRET, 0) == 0;
}
