// The effect library's Lua state and what it offers the blocks.
#include "Effects/LuaHost.h"

#include <lua.hpp>

#include "Effects/LuaFunctions.h"

namespace
{

const char kVariableTable[] = "Variable";

void OpenLibrary(lua_State* L, lua_CFunction pOpen, const char* pszName)
{
    // LuaJIT wants its openers called through Lua.
    lua_pushcfunction(L, pOpen);
    lua_pushstring(L, pszName);
    lua_call(L, 1, 0);
}

} // namespace

LuaHost::LuaHost() : m_pState(nullptr), m_strTableName(kVariableTable)
{
    m_pState = luaL_newstate();
    OpenLibraries();
    InitVariableTable();
}

LuaHost::~LuaHost()
{
    if (m_pState)
        lua_close(m_pState);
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
    // "require", and of os only the clocks.
    lua_pushnil(L);
    lua_setglobal(L, "dofile");
    lua_pushnil(L);
    lua_setglobal(L, "loadfile");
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
    if (m_pState)
        lua_close(m_pState);
    m_pState = luaL_newstate();
    OpenLibraries();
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
