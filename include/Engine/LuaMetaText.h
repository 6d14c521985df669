// The text of a meta effect: plain segments and the Lua blocks between
// "<lua>" and "</lua>". Update runs every block with a material's variables
// and rebuilds the text with each block replaced by what it printed.
#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <windows.h>

class LuaHost;

class CLuaMetaText
{
public:
    // Variable name to the variable's value; a null value reads as 0.
    typedef std::map<std::string, const DWORD*> VariableMap;

    CLuaMetaText();

    void SetSource(const std::string& strSource) { m_strSource = strSource; }
    const std::string& GetSource() const { return m_strSource; }
    // Splits the source into plain segments and blocks (plain searches: a
    // regular expression would recurse once per character of a long text).
    void Parse();
    bool HasBlocks() const { return !m_Blocks.empty(); }
    // Runs the blocks in one fresh Lua state; returns the names the blocks
    // read that the map lacks.
    std::set<std::string> Update(const VariableMap& variables);
    const std::string& GetResult() const { return m_strResult; }

    bool m_bUpdated;
    LuaHost* m_pLuaHost; // the library's, shared by copies
    std::string m_strOpenMarker;
    std::string m_strCloseMarker;
    std::string m_strSource;
    std::string m_strResult;
    std::vector<std::string> m_PlainSegments;
    std::vector<std::pair<std::string, std::string>> m_Blocks; // code, output
    std::vector<std::pair<bool, size_t>> m_Order;                // is a block, index
};
