// The tuning panel's name filter: the text typed with Ctrl held, cut at its
// dots into fragments that the tree matches against upper-cased names.
#pragma once

#include <string>

#include "Utils/TuningControl.h"

class CTuningPanelFilter
{
public:
    explicit CTuningPanelFilter(TuningControl::CBranch& root) : m_Root(root) {}

    // Appends the fragments of the text: letters, digits and "_" between dots;
    // reading stops at any other character. True when the whole text was read.
    bool SetFilter(const std::string& text);
    // Reads the text again, shows only what matches, and tidies the text to
    // its fragments joined by dots (keeping a final dot).
    void Apply();

    std::string& GetText() { return m_strText; }
    const std::string& GetText() const { return m_strText; }
    const TuningControl::KeySegments& GetSegments() const { return m_Segments; }

private:
    TuningControl::CBranch& m_Root;
    TuningControl::KeySegments m_Segments;
    std::string m_strText;
};
