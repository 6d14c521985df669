// A node of the tuning tree, and the line record of the panel's outline.
// Nodes live by value in their parent's child lists; the operations below are
// the ones every walk of the tree (line numbering, saving, filtering) uses.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <cstdio>
#include <string>

// One line of the outline: the node, the value index (-1 for a branch line and
// for the own line of an array leaf) and the full dotted key.
struct TuningControl::CLine
{
    CNode* pNode = nullptr;
    int nValueIndex = 0;
    std::string strKey;
};

class TuningControl::CNode
{
public:
    virtual ~CNode() = default;

    virtual bool IsLeaf() const = 0;
    virtual void SetExpanded(bool bExpanded) { m_bExpanded = bExpanded; }
    virtual bool IsExpanded() const { return m_bExpanded; }
    // Lines the node takes in the outline, itself included.
    virtual int GetLineCount() const = 0;
    // Line n of the node (0 is its own line); strKey is the node's full key.
    virtual CLine GetLine(int nLine, const std::string& strKey) = 0;
    // Writes the value lines of the tuning file; strKey is the node's full key.
    virtual void WriteValues(FILE* pFile, const std::string& strKey) const = 0;
    // Writes the "%" lines that reopen what is open on the panel.
    virtual void WriteOpenState(FILE* pFile, const std::string& strKey) const = 0;
    virtual bool IsDisabled() const = 0;
    virtual bool IsVisible() const = 0;
    virtual void Disable() = 0;
    virtual void SetVisible(bool bVisible) = 0;

    // The key of a child: its bare name below the root, else prefix.name.
    static std::string ChildKey(const std::string& strPrefix, const std::string& strName)
    {
        return strPrefix.empty() ? strName : strPrefix + "." + strName;
    }

    bool m_bExpanded = false;
    // The panel's cursor line.
    bool m_bSelected = false;
};
