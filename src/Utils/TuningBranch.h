// An inner node of the tuning tree: named child branches and named child
// leaves, kept in two lists in order of creation (so keys read from the file
// come first, in file order). Children never move once created.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <list>
#include <string>
#include <utility>
#include <vector>

class TuningControl::CBranch : public TuningControl::CNode
{
public:
    typedef std::list<std::pair<std::string, CBranch>> BranchList;
    typedef std::list<std::pair<std::string, CLeaf>> LeafList;

    CBranch() = default;
    CBranch(const CBranch&) = delete;
    CBranch& operator=(const CBranch&) = delete;

    bool IsLeaf() const override { return false; }
    // Also drops the filter's hold on this branch and every branch below.
    void SetExpanded(bool bExpanded) override;
    // Open by its own flag or because the filter holds it or a branch below open.
    bool IsExpanded() const override;
    int GetLineCount() const override;
    CLine GetLine(int nLine, const std::string& strKey) override;
    void WriteValues(FILE* pFile, const std::string& strKey) const override;
    void WriteOpenState(FILE* pFile, const std::string& strKey) const override;
    bool IsDisabled() const override;
    bool IsVisible() const override;
    void Disable() override;
    void SetVisible(bool bVisible) override;

    CBranch* FindChildBranch(const std::string& strName);
    CLeaf* FindChildLeaf(const std::string& strName);
    // The leaf at the path below this branch, or null.
    CLeaf* FindLeaf(const KeySegments& segments);
    // Creates missing branches and the leaf, then assigns the leaf.
    CLeaf& SetLeaf(const KeySegments& segments, const CValueDesc& desc, const std::vector<float>& values);

    // Opens or closes the whole subtree (a fixed-open branch stays open).
    void SetExpandedAll(bool bExpanded);
    void ClearFilterMarks();
    void ClearSelection();
    // Shows the leaves whose names (upper-cased) contain the last segment, below
    // branches whose names contain the earlier segments in order.
    void ApplyFilter(const KeySegments& segments);
    // Opens the child branches named by the segments, as far as they exist.
    void ExpandPath(const KeySegments& segments);
    // The line of a key relative to this branch's own line; negative when the
    // key is hidden, 0 when it does not exist.
    int FindLine(const KeySegments& segments, int nValueIndex) const;
    // Whether a visible leaf below holds a modified value.
    bool HasModifiedValue() const;

    BranchList m_Branches;
    LeafList m_Leaves;
    // Set on the root: always shown, never disabled, never collapsed by
    // SetExpandedAll.
    bool m_bFixedOpen = false;
    // Set by ApplyFilter when a direct child matched the last segment.
    bool m_bFilterOpen = false;

private:
    bool HasFilterOpenBelow() const;
    void ApplyFilterFrom(const KeySegments& segments, size_t nFirst);
    void ExpandPathFrom(const KeySegments& segments, size_t nFirst);
    int FindLineFrom(const KeySegments& segments, size_t nFirst, int nValueIndex) const;
};
