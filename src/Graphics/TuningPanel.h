// The developer's on-screen view of the tuning tree: an indented outline of
// branches, leaves and array values centred on the cursor line, drawn into the
// frame's text batch with boxes under it, and the keys that move the cursor,
// open and close branches, step, type and name values, grow and shrink array
// leaves, switch keys off and filter names. The cursor and the per-node marks
// live in the tree; the panel keeps only its filter.
#pragma once

#include <functional>
#include <string>

#include <windows.h>

#include "Graphics/TuningDrawParams.h"
#include "Graphics/TuningPanelFilter.h"
#include "Utils/TuningControl.h"

class CachedText;

class CTuningPanel
{
public:
    // GetKeyState, or a stand-in for tests.
    typedef std::function<SHORT(int)> KeyStateReader;

    explicit CTuningPanel(TuningControl& tree, KeyStateReader keyState = ::GetKeyState);

    // One frame: the header line, then the outline from the root.
    void Draw(CachedText& batch, const TuningDrawParams& params);
    // The cursor's key and the filter text, one empty line above the window.
    void DrawHeader(CachedText& batch, const TuningDrawParams& params);
    // The outline: the root line " --------" and what is open below it.
    void DrawOutline(CachedText& batch, const TuningDrawParams& params);

    // One key-down message (a Windows virtual-key code).
    void OnKey(int code);

    CTuningPanelFilter& GetFilter() { return m_Filter; }

private:
    class CFrame;

    void OnFilterKey(int code);
    void OnShiftDelete();
    void OnPlainKey(int code);
    // Enables the cursor's leaf and tells the tree its first value changed.
    void NotifyLeaf(TuningControl::CLeaf& leaf);
    void ReselectCursorPath();
    bool IsDown(int virtualKey) const;

    TuningControl& m_Tree;
    KeyStateReader m_KeyState;
    CTuningPanelFilter m_Filter;
};
