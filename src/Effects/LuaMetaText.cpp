// Splitting effect text into plain segments and Lua blocks, and running the
// blocks with a material's variables.
#include "Engine/LuaMetaText.h"

#include <algorithm>

#include <lua.hpp>

#include "Effects/LuaFunctions.h"
#include "Effects/LuaHost.h"
#include "Utils/Log.h"

// Replaces the Lua blocks marked in a source text by what they print and joins the text again.
// Parse cuts the source into plain segments and blocks and notes their sequence in m_Order as
// pairs of a block flag and an index. Update then runs the blocks in that sequence and rebuilds
// m_strResult, so Parse must come first whenever the source changes. The blocks of one Update
// share one Lua state, globals included.
CLuaMetaText::CLuaMetaText() : m_bUpdated(false), m_pLuaHost(nullptr), m_strOpenMarker("<lua>"), m_strCloseMarker("</lua>")
{
}

void CLuaMetaText::Parse()
{
    m_PlainSegments.clear();
    m_Blocks.clear();
    m_Order.clear();
    size_t nStart = 0;
    for (;;)
    {
        const size_t nOpen = m_strSource.find(m_strOpenMarker, nStart);
        const size_t nCodeStart = nOpen == std::string::npos ? nOpen : nOpen + m_strOpenMarker.size();
        const size_t nClose = nOpen == std::string::npos ? nOpen : m_strSource.find(m_strCloseMarker, nCodeStart);
        // An open marker without a close marker ends the scan as well, and the tail stays plain
        // text with its marker. For "a<lua>x</lua>b" the order becomes (false, 0), (true, 0),
        // (false, 1).
        if (nClose == std::string::npos)
            break;
        if (nOpen > nStart)
        {
            m_PlainSegments.push_back(m_strSource.substr(nStart, nOpen - nStart));
            m_Order.push_back(std::make_pair(false, m_PlainSegments.size() - 1));
        }
        m_Blocks.push_back(std::make_pair(m_strSource.substr(nCodeStart, nClose - nCodeStart), std::string()));
        m_Order.push_back(std::make_pair(true, m_Blocks.size() - 1));
        nStart = nClose + m_strCloseMarker.size();
    }
    if (nStart < m_strSource.size())
    {
        m_PlainSegments.push_back(m_strSource.substr(nStart));
        m_Order.push_back(std::make_pair(false, m_PlainSegments.size() - 1));
    }
}

// Returns the names the blocks read that the variables lack; each of them read as 0.
std::set<std::string> CLuaMetaText::Update(const VariableMap& variables)
{
    if (!m_Blocks.empty())
    {
        if (!m_pLuaHost)
        {
            LogPrintf(&g_Log, "Error: meta effect text evaluated without a Lua state\n");
            return std::set<std::string>();
        }
        m_pLuaHost->Recreate();
    }
    LuaEvaluation::Begin(&variables);
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        LuaEvaluation::SetBlockIndex(static_cast<int>(i));
        // The output restarts for each block, while missing names and loaded modules carry over to
        // the next.
        LuaEvaluation::Output().clear();
        if (!m_pLuaHost->BeginBlock())
        {
            // Blocks that each ran up to their own budget would still hold
            // the program for long: the evaluation has one too.
            LogPrintf(&g_Log, "Error CLuaMetaText::Update: the blocks used up their budget of %ld instructions; "
                              "the last %u blocks are not run\n",
                      LuaHost::kEvaluationInstructions, static_cast<unsigned>(m_Blocks.size() - i));
            // Emptied so that text from an earlier Update does not reach the result.
            for (; i < m_Blocks.size(); ++i)
                m_Blocks[i].second.clear();
            break;
        }
        lua_State* L = m_pLuaHost->GetState();
        const std::string& strCode = m_Blocks[i].first;
        if (!m_pLuaHost->RunText(strCode.data(), strCode.size(), "block"))
        {
            // A block may raise a message of megabytes, once a round.
            size_t nLength = 0;
            const char* pszError = lua_tolstring(L, -1, &nLength);
            const std::string strError = pszError ? std::string(pszError, std::min<size_t>(nLength, 1024)) : "";
            LogPrintf(&g_Log, "Error CLuaMetaText::Update in block:\n");
            g_Log.Write((strCode + "\n").c_str());
            LogPrintf(&g_Log, "Error message: %s\n", strError.c_str());
        }
        // Drops the return values or the error message; what a block printed before failing still
        // enters the result.
        lua_settop(L, 0);
        // Line ends as Windows text has them.
        std::string strOutput;
        const std::string& strPrinted = LuaEvaluation::Output();
        for (size_t c = 0; c < strPrinted.size(); ++c)
        {
            // A line feed that already follows a carriage return gets no second one: "a\nb\r\n"
            // becomes "a\r\nb\r\n".
            if (strPrinted[c] == '\n' && (c == 0 || strPrinted[c - 1] != '\r'))
                strOutput += '\r';
            strOutput += strPrinted[c];
        }
        m_Blocks[i].second = strOutput;
    }
    // Copied, because the next Begin clears the shared set this refers to.
    const std::set<std::string> missing = LuaEvaluation::MissingNames();
    LuaEvaluation::End();

    m_strResult.clear();
    for (const auto& item : m_Order)
        m_strResult += item.first ? m_Blocks[item.second].second : m_PlainSegments[item.second];
    m_bUpdated = true;
    return missing;
}
