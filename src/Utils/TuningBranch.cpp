/*
 * Answers and changes the state of the tuning tree by recursion over a branch's children, branches
 * first and then leaves. Except on a fixed-open branch, visibility follows from the leaves below,
 * and GetLineCount turns it and the open state into outline lines. GetLine maps a line to a node
 * and FindLine maps a key back to a line, so both must count in that same order or the cursor
 * lands on the wrong node. ApplyFilter hides leaves and marks branches as held open; the marks
 * stay apart from m_bExpanded, so they are not saved.
 */
#include "Utils/TuningControl.h"

#include <cctype>
#include <climits>
#include <tuple>

namespace
{
// FindLine's answer for a key that the outline does not show.
const int kHiddenLine = INT_MIN;

std::string ToUpper(const std::string& strText)
{
    std::string strUpper(strText);
    // The cast matters: std::toupper is undefined for the negative values a plain char can hold.
    for (char& c : strUpper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return strUpper;
}

// Upper-cases the name alone, so the segment must arrive in upper case: "Path" contains "AT" but
// not "at". An empty segment matches every name.
bool Contains(const std::string& strName, const std::string& strSegment)
{
    return ToUpper(strName).find(strSegment) != std::string::npos;
}
}

// Clearing the marks lets a branch close while a filter is active; with a mark left here or below,
// IsExpanded would still return true.
void TuningControl::CBranch::SetExpanded(bool bExpanded)
{
    m_bExpanded = bExpanded;
    ClearFilterMarks();
}

bool TuningControl::CBranch::IsExpanded() const
{
    return m_bExpanded || m_bFilterOpen || HasFilterOpenBelow();
}

bool TuningControl::CBranch::HasFilterOpenBelow() const
{
    for (const auto& child : m_Branches)
    {
        if (child.second.m_bFilterOpen || child.second.HasFilterOpenBelow())
            return true;
    }
    return false;
}

// Counts the branch's own line plus the lines of its children when open. An open branch whose
// children count 1 and 3 gives 5; a hidden one gives 0, which lets the callers add up children
// without testing them.
int TuningControl::CBranch::GetLineCount() const
{
    if (!IsVisible())
        return 0;
    if (!IsExpanded())
        return 1;
    int nCount = 1;
    for (const auto& child : m_Branches)
        nCount += child.second.GetLineCount();
    for (const auto& child : m_Leaves)
        nCount += child.second.GetLineCount();
    return nCount;
}

TuningControl::CLine TuningControl::CBranch::GetLine(int nLine, const std::string& strKey)
{
    if (nLine == 0)
    {
        CLine line;
        line.pNode = this;
        line.nValueIndex = -1;
        line.strKey = strKey;
        return line;
    }

    int nRunning = 1;
    for (auto& child : m_Branches)
    {
        int nCount = child.second.GetLineCount();
        if (nLine < nRunning + nCount)
            return child.second.GetLine(nLine - nRunning, ChildKey(strKey, child.first));
        nRunning += nCount;
    }
    for (auto& child : m_Leaves)
    {
        int nCount = child.second.GetLineCount();
        if (nLine < nRunning + nCount)
            return child.second.GetLine(nLine - nRunning, ChildKey(strKey, child.first));
        nRunning += nCount;
    }
    // Reached for a line past the end; MoveCursor tests pNode before it uses the result.
    return CLine();
}

void TuningControl::CBranch::WriteValues(FILE* pFile, const std::string& strKey) const
{
    for (const auto& child : m_Branches)
        child.second.WriteValues(pFile, ChildKey(strKey, child.first));
    for (const auto& child : m_Leaves)
        child.second.WriteValues(pFile, ChildKey(strKey, child.first));
}

void TuningControl::CBranch::WriteOpenState(FILE* pFile, const std::string& strKey) const
{
    // Tests the branch's own flag, so a branch held open just by the filter is not written. The
    // root has the empty key and is skipped; loading opens it anyway. Closed branches are still
    // descended into, which keeps the state of open branches inside them.
    if (m_bExpanded && !strKey.empty())
        std::fprintf(pFile, "%%%s \n", strKey.c_str());
    for (const auto& child : m_Branches)
        child.second.WriteOpenState(pFile, ChildKey(strKey, child.first));
    for (const auto& child : m_Leaves)
        child.second.WriteOpenState(pFile, ChildKey(strKey, child.first));
}

// One enabled leaf anywhere below enables the branch. A branch without children counts as
// disabled, unless it is fixed open.
bool TuningControl::CBranch::IsDisabled() const
{
    if (m_bFixedOpen)
        return false;
    for (const auto& child : m_Branches)
    {
        if (!child.second.IsDisabled())
            return false;
    }
    for (const auto& child : m_Leaves)
    {
        if (!child.second.IsDisabled())
            return false;
    }
    return true;
}

// A branch stores no visibility of its own: it shows as long as one leaf below does, and an empty
// branch stays hidden.
bool TuningControl::CBranch::IsVisible() const
{
    if (m_bFixedOpen)
        return true;
    for (const auto& child : m_Branches)
    {
        if (child.second.IsVisible())
            return true;
    }
    for (const auto& child : m_Leaves)
    {
        if (child.second.IsVisible())
            return true;
    }
    return false;
}

void TuningControl::CBranch::Disable()
{
    for (auto& child : m_Branches)
        child.second.Disable();
    for (auto& child : m_Leaves)
        child.second.Disable();
}

void TuningControl::CBranch::SetVisible(bool bVisible)
{
    for (auto& child : m_Branches)
        child.second.SetVisible(bVisible);
    for (auto& child : m_Leaves)
        child.second.SetVisible(bVisible);
}

TuningControl::CBranch* TuningControl::CBranch::FindChildBranch(const std::string& strName)
{
    for (auto& child : m_Branches)
    {
        if (child.first == strName)
            return &child.second;
    }
    return nullptr;
}

TuningControl::CLeaf* TuningControl::CBranch::FindChildLeaf(const std::string& strName)
{
    for (auto& child : m_Leaves)
    {
        if (child.first == strName)
            return &child.second;
    }
    return nullptr;
}

TuningControl::CLeaf* TuningControl::CBranch::FindLeaf(const KeySegments& segments)
{
    if (segments.empty())
        return nullptr;
    CBranch* pBranch = this;
    for (size_t i = 0; i + 1 < segments.size() && pBranch; ++i)
        pBranch = pBranch->FindChildBranch(segments[i]);
    return pBranch ? pBranch->FindChildLeaf(segments.back()) : nullptr;
}

TuningControl::CLeaf& TuningControl::CBranch::SetLeaf(const KeySegments& segments, const CValueDesc& desc,
                                                        const std::vector<float>& values)
{
    // A key always has at least one segment (the empty key names the leaf "").
    static const KeySegments kEmptyKey(1);
    const KeySegments& path = segments.empty() ? kEmptyKey : segments;

    CBranch* pBranch = this;
    for (size_t i = 0; i + 1 < path.size(); ++i)
    {
        CBranch* pChild = pBranch->FindChildBranch(path[i]);
        if (!pChild)
        {
            // Builds the pair inside the list because CBranch cannot be copied. A std::list keeps
            // its elements in place as it grows, which keeps pointers to earlier children valid.
            pBranch->m_Branches.emplace_back(std::piecewise_construct, std::forward_as_tuple(path[i]),
                                             std::forward_as_tuple());
            pChild = &pBranch->m_Branches.back().second;
        }
        pBranch = pChild;
    }

    CLeaf* pLeaf = pBranch->FindChildLeaf(path.back());
    if (!pLeaf)
    {
        pBranch->m_Leaves.emplace_back(std::piecewise_construct, std::forward_as_tuple(path.back()),
                                       std::forward_as_tuple());
        pLeaf = &pBranch->m_Leaves.back().second;
    }
    pLeaf->Assign(desc, values);
    return *pLeaf;
}

// Writes the flag directly and leaves the filter marks alone, so a marked branch still counts as
// open until ClearFilterMarks runs.
void TuningControl::CBranch::SetExpandedAll(bool bExpanded)
{
    if (!m_bFixedOpen)
        m_bExpanded = bExpanded;
    for (auto& child : m_Branches)
        child.second.SetExpandedAll(bExpanded);
    for (auto& child : m_Leaves)
        child.second.SetExpanded(bExpanded);
}

void TuningControl::CBranch::ClearFilterMarks()
{
    m_bFilterOpen = false;
    for (auto& child : m_Branches)
        child.second.ClearFilterMarks();
}

void TuningControl::CBranch::ClearSelection()
{
    m_bSelected = false;
    for (auto& child : m_Branches)
        child.second.ClearSelection();
    for (auto& child : m_Leaves)
        child.second.m_bSelected = false;
}

void TuningControl::CBranch::ApplyFilter(const KeySegments& segments)
{
    ApplyFilterFrom(segments, 0);
}

// nFirst is the first segment not yet matched on the way down. With COLORS and R on
// "Tuning.Colors.Path.r", Tuning passes COLORS on, Colors consumes it, Path passes R on and the
// leaf r matches it. Path is then marked open, and the branches above open through
// HasFilterOpenBelow. Marks are only added here; ClearFilterMarks removes those of an earlier
// filter.
void TuningControl::CBranch::ApplyFilterFrom(const KeySegments& segments, size_t nFirst)
{
    // All segments are matched, or there were none: everything below becomes visible.
    if (nFirst >= segments.size())
    {
        SetVisible(true);
        return;
    }

    const std::string& strSegment = segments[nFirst];
    for (auto& child : m_Branches)
    {
        if (!Contains(child.first, strSegment))
        {
            child.second.ApplyFilterFrom(segments, nFirst);
        }
        else
        {
            child.second.ApplyFilterFrom(segments, nFirst + 1);
            if (nFirst + 1 >= segments.size())
                m_bFilterOpen = true;
        }
    }

    // A leaf has nothing below it, so it can match only when a single segment is left.
    const bool bLastSegment = nFirst + 1 == segments.size();
    for (auto& child : m_Leaves)
    {
        bool bMatch = bLastSegment && Contains(child.first, strSegment);
        child.second.m_bVisible = bMatch;
        if (bMatch)
            m_bFilterOpen = true;
    }
}

void TuningControl::CBranch::ExpandPath(const KeySegments& segments)
{
    ExpandPathFrom(segments, 0);
}

void TuningControl::CBranch::ExpandPathFrom(const KeySegments& segments, size_t nFirst)
{
    if (nFirst >= segments.size())
        return;
    CBranch* pChild = FindChildBranch(segments[nFirst]);
    if (!pChild)
        return;
    pChild->SetExpanded(true);
    pChild->ExpandPathFrom(segments, nFirst + 1);
}

int TuningControl::CBranch::FindLine(const KeySegments& segments, int nValueIndex) const
{
    return FindLineFrom(segments, 0, nValueIndex);
}

// Does not check whether branches are open, so the path must be expanded first, as SelectPath
// does; otherwise the number does not fit GetLine.
int TuningControl::CBranch::FindLineFrom(const KeySegments& segments, size_t nFirst, int nValueIndex) const
{
    if (nFirst >= segments.size())
        return 0;

    const std::string& strSegment = segments[nFirst];
    int nSum = 0;
    for (const auto& child : m_Branches)
    {
        if (child.first == strSegment)
        {
            if (!child.second.IsVisible())
                return kHiddenLine;
            int nLine = child.second.FindLineFrom(segments, nFirst + 1, nValueIndex);
            // A hidden key deeper down stays negative after the additions.
            return nLine < 0 ? nLine : nLine + nSum + 1;
        }
        nSum += child.second.GetLineCount();
    }

    if (segments.size() - nFirst > 1)
        return kHiddenLine;

    for (const auto& child : m_Leaves)
    {
        if (child.first == strSegment)
        {
            if (!child.second.IsVisible())
                return kHiddenLine;
            return child.second.m_Desc.m_bArray ? nSum + 2 + nValueIndex : nSum + 1;
        }
        nSum += child.second.GetLineCount();
    }
    // No such leaf: 0 is this branch's own line, so the callers' additions turn it into the line
    // of the deepest branch found.
    return 0;
}

bool TuningControl::CBranch::HasModifiedValue() const
{
    for (const auto& child : m_Branches)
    {
        if (child.second.HasModifiedValue())
            return true;
    }
    for (const auto& child : m_Leaves)
    {
        if (child.second.m_bVisible && child.second.HasModifiedValue())
            return true;
    }
    return false;
}
