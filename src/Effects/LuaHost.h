// The Lua state of the effect library, in which the Lua blocks of meta
// effects generate their text. Every evaluation starts from a fresh state
// with the same libraries, the "Variable" table and the registered functions.
// Blocks get only what generating text needs: the base library without
// chunk loading, string without its pattern matchers and dump, table,
// math, and os reduced to time and clock.
//
// Effect files come from disk folders that content authors edit, so a
// block must not be able to stop the program: each block has an
// instruction budget, each state a memory budget, and only text is loaded
// (LuaJIT runs bytecode without verifying it).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

class LuaHost
{
public:
    // Instructions one block may run (its modules included), and all the
    // blocks of one evaluation together. The shipped generators need a few
    // thousand.
    static const long kBlockInstructions = 250000;
    static const long kEvaluationInstructions = 1000000;
    // Memory of one state.
    static const size_t kMemoryBytes = 64u << 20;

    LuaHost();
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    lua_State* GetState() const { return m_pState; }
    // Closes the state and makes a fresh one with the libraries, the
    // variable table and every registered function; the evaluation's
    // instruction budget starts again.
    void Recreate();
    // The global table "Variable" whose fields read the current variables.
    void InitVariableTable();
    void RegisterFunction(lua_CFunction pFunction, const char* pszName);

    // Gives the next block its instruction budget; false when the
    // evaluation's budget is spent.
    bool BeginBlock();
    // Loads the text (a chunk of bytecode is refused) and calls it with no
    // arguments, protected. False with the error message on the stack.
    bool RunText(const char* pText, size_t nSize, const char* pszChunkName);

private:
    friend struct LuaHostAccess;
    void CreateState();
    void OpenLibraries();
    void CloseState();

    lua_State* m_pState;
    std::vector<std::pair<lua_CFunction, std::string>> m_Functions;
    std::string m_strTableName;
    // Budgets of the current state.
    size_t m_nMemoryUsed;
    long m_nBlockInstructionsLeft;
    long m_nEvaluationInstructionsLeft;
    bool m_bBudgetSpent;
};
