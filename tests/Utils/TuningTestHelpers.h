// Shared by the tuning tests: the written form of a leaf and a
// walk over every key of a tree.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CapturedLog.h"
#include "Utils/TuningControl.h"

// The line the tuning file gets for a leaf (without its line break). The leaf
// counts as requested, so "#" means that it is switched off.
inline std::string WrittenLine(TuningControl::CLeaf& leaf, const std::string& strKey)
{
    leaf.GetFirstValue().m_bUsed = true;
    char szPath[MAX_PATH];
    GetTempPathA(MAX_PATH, szPath);
    std::string strFile = std::string(szPath) + "tuning_line_" + std::to_string(GetCurrentProcessId()) + ".txt";
    FILE* pFile = std::fopen(strFile.c_str(), "wb");
    leaf.WriteValues(pFile, strKey);
    std::fclose(pFile);

    std::string strText;
    pFile = std::fopen(strFile.c_str(), "rb");
    char buffer[4096];
    size_t nRead;
    while ((nRead = std::fread(buffer, 1, sizeof(buffer), pFile)) > 0)
        strText.append(buffer, nRead);
    std::fclose(pFile);
    std::remove(strFile.c_str());
    if (!strText.empty() && strText.back() == '\n')
        strText.pop_back();
    return strText;
}

// Calls fn (full key, leaf) for every leaf, in the order the file is written.
inline void ForEachLeaf(TuningControl::CBranch& branch, const std::string& strPrefix,
                        const std::function<void(const std::string&, TuningControl::CLeaf&)>& fn)
{
    for (auto& child : branch.m_Branches)
        ForEachLeaf(child.second, TuningControl::CNode::ChildKey(strPrefix, child.first), fn);
    for (auto& child : branch.m_Leaves)
        fn(TuningControl::CNode::ChildKey(strPrefix, child.first), child.second);
}

inline size_t CountOccurrences(const std::string& strText, const std::string& strPart)
{
    size_t nCount = 0;
    for (size_t n = strText.find(strPart); n != std::string::npos; n = strText.find(strPart, n + 1))
        ++nCount;
    return nCount;
}
