// The Lua state of the effect library, in which the Lua blocks of meta
// effects generate their text. Every evaluation starts from a fresh state
// with the same libraries, the "Variable" table and the registered functions.
// Blocks get only what generating text needs: the base library without file
// loading, string, table, math, and os reduced to time and clock.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class LuaHost
{
public:
    LuaHost();
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    lua_State* GetState() const { return m_pState; }
    // Closes the state and makes a fresh one with the libraries, the
    // variable table and every registered function.
    void Recreate();
    // The global table "Variable" whose fields read the current variables.
    void InitVariableTable();
    void RegisterFunction(lua_CFunction pFunction, const char* pszName);

private:
    void OpenLibraries();

    lua_State* m_pState;
    std::vector<std::pair<lua_CFunction, std::string>> m_Functions;
    std::string m_strTableName;
};
