// The functions Lua blocks of effects call ("print", "PrintToLog",
// "require", the index function of "Variable") and the process-wide state
// of the one evaluation that runs at a time.
#pragma once

#include <map>
#include <set>
#include <string>

#include <windows.h>

struct lua_State;
class LuaHost;

// Variable name to the variable's value; a null value reads as 0.
typedef std::map<std::string, const DWORD*> MetaVariableMap;

namespace LuaEvaluation
{
// Starts an evaluation with the variables: no modules loaded, none missing.
void Begin(const MetaVariableMap* pVariables);
void End();
void SetBlockIndex(int nIndex);
// The effect file named in "PrintToLog" lines.
void SetFileName(const std::string& strFileName);
std::string& Output();
const std::set<std::string>& MissingNames();
} // namespace LuaEvaluation

// Registers "PrintToLog", "require" and "print", in that order.
void RegisterEffectLuaFunctions(LuaHost& host);
int LuaVariableIndex(lua_State* L);
