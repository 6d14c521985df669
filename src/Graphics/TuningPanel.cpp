// Keys of the tuning panel. With Ctrl held only filter typing happens; with
// Shift only Delete, which removes an array value or switches keys off; else
// the key table below. A key whose condition does not hold does nothing.
#include "Graphics/TuningPanel.h"

#include <cctype>

namespace
{

// While this value is 0, OnKey lets only X through, and X is the key that flips it.
const char kEnableDrawKey[] = "Tuning.EnableDraw";
// ReadTuningDrawParams turns the same key into bBackground.
const char kEnableBackgroundKey[] = "Tuning.EnableBackground";

// Windows virtual-key codes. Those of letters and digits equal the upper-case ASCII characters,
// but punctuation has codes of its own: the full stop is 190, while 46, its ASCII value, is
// Delete.
enum PanelKey
{
    kKeyBackspace = 8,
    kKeyTab = 9,
    kKeyEnter = 13,
    kKeyDelete = 46,
    kKeyDigit0 = 48,
    kKeyDigit9 = 57,
    kKeyA = 65,
    kKeyD = 68,
    kKeyE = 69,
    kKeyI = 73,
    kKeyN = 78,
    kKeyQ = 81,
    kKeyS = 83,
    kKeyW = 87,
    kKeyX = 88,
    kKeyZ = 90,
    kKeyPadPlus = 107,
    kKeyPadMinus = 109,
    kKeyF5 = 116,
    kKeyF6 = 117,
    kKeyMinus = 189,
    kKeyFullStop = 190,
};

// 1 when the value is exactly 0, else 0.
float Toggled(float value)
{
    return value == 0.0f ? 1.0f : 0.0f;
}

} // namespace

// The panel keeps a reference to the tree and the filter one to the tree's root, so the tree must
// outlive the panel.
CTuningPanel::CTuningPanel(TuningControl& tree, KeyStateReader keyState)
    : m_Tree(tree), m_KeyState(keyState), m_Filter(tree.GetRoot())
{
}

bool CTuningPanel::IsDown(int virtualKey) const
{
    // The high bit says that the key is held; the low bit, the toggle state, is masked away.
    return (m_KeyState(virtualKey) & 0x8000) != 0;
}

void CTuningPanel::OnKey(int code)
{
    // A hidden panel only listens for the key that shows it.
    if (*m_Tree.GetValueRef(kEnableDrawKey) == 0.0f && code != kKeyX)
        return;
    // Ctrl is tested first, so Ctrl and Shift together count as filter typing.
    if (IsDown(VK_CONTROL))
        OnFilterKey(code);
    else if (IsDown(VK_SHIFT))
    {
        if (code == kKeyDelete)
            OnShiftDelete();
    }
    else
        OnPlainKey(code);
}

void CTuningPanel::OnFilterKey(int code)
{
    // This is the filter's own text, edited in place. A key that yields no character returns
    // before Apply and leaves the filter as it was.
    std::string& text = m_Filter.GetText();
    // The range test must come first, because isalnum is undefined for values outside an unsigned
    // char.
    if (code >= 0 && code < 128 && std::isalnum(code))
        text += static_cast<char>(code);
    else if (code == kKeyFullStop)
        text += '.';
    else if (code == kKeyMinus)
        text += '_';
    else
        return;
    m_Filter.Apply();
    m_Tree.MoveCursor(0);
}

void CTuningPanel::OnShiftDelete()
{
    TuningControl::CNode* pNode = m_Tree.GetSelectedNode();
    const int valueIndex = m_Tree.GetSelectedValueIndex();
    // On the head line of an array the value index is -1, so the whole leaf is disabled there,
    // just as a scalar leaf or a branch is.
    if (pNode && pNode->IsLeaf() && static_cast<TuningControl::CLeaf*>(pNode)->m_Desc.m_bArray && valueIndex >= 0)
    {
        // The last value of an array stays; the change is told either way.
        TuningControl::CLeaf& leaf = *static_cast<TuningControl::CLeaf*>(pNode);
        leaf.RemoveElement(valueIndex);
        NotifyLeaf(leaf);
    }
    else if (pNode)
        pNode->Disable();
    m_Tree.MoveCursor(0);
}

void CTuningPanel::NotifyLeaf(TuningControl::CLeaf& leaf)
{
    // The value passed on is the first one, whichever was edited: a change to element 2 still
    // reports element 0.
    leaf.Enable();
    m_Tree.NotifyChange(m_Tree.GetCursorPath(), leaf.GetFirstValue().m_fValue);
}

// A changed filter can shift the line numbers, so the cursor is found again by its path. Path and
// value index are both read before SelectPath replaces the selection.
void CTuningPanel::ReselectCursorPath()
{
    const std::string strPath = m_Tree.GetCursorPath();
    const int valueIndex = m_Tree.GetSelectedValueIndex();
    m_Tree.SelectPath(m_Tree.SplitKey(strPath), valueIndex);
}

void CTuningPanel::OnPlainKey(int code)
{
    TuningControl::CNode* pNode = m_Tree.GetSelectedNode();
    const int valueIndex = m_Tree.GetSelectedValueIndex();
    // pLeaf stays null on a branch, and pValue also on an array's head line, where the index is
    // -1. The cases below rely on these two tests instead of checking the node again.
    TuningControl::CLeaf* pLeaf = pNode && pNode->IsLeaf() ? static_cast<TuningControl::CLeaf*>(pNode) : nullptr;
    // A value line: a leaf that is not an array, or one value of an array.
    TuningControl::CValue* pValue = pLeaf && valueIndex >= 0 && size_t(valueIndex) < pLeaf->GetValueCount()
                                        ? &pLeaf->GetValue(valueIndex)
                                        : nullptr;
    const bool bArrayLeaf = pLeaf && pLeaf->m_Desc.m_bArray;

    switch (code)
    {
    case kKeyQ:
        m_Tree.MoveCursor(-1);
        break;
    case kKeyA:
        m_Tree.MoveCursor(+1);
        break;
    case kKeyTab:
        // Tab works on lines that have something below them: a branch or the head line of an
        // array, not one of its values.
        if ((pNode && !pLeaf) || (bArrayLeaf && valueIndex == -1))
        {
            pNode->SetExpanded(!pNode->IsExpanded());
            m_Tree.MoveCursor(0);
        }
        break;
    case kKeyF5:
    case kKeyF6:
        m_Tree.GetRoot().SetExpandedAll(code == kKeyF5);
        m_Tree.SetCursorLine(0);
        m_Tree.MoveCursor(0);
        break;
    case kKeyW:
    case kKeyS:
        if (pValue)
        {
            pLeaf->StepValue(valueIndex, code == kKeyW ? +1 : -1);
            NotifyLeaf(*pLeaf);
        }
        break;
    case kKeyE:
    case kKeyD:
        // The step belongs to the leaf, so this works on an array's head line too. No value
        // changes, hence no notification.
        if (pLeaf)
            pLeaf->ChangeStepExponent(code == kKeyE ? +1 : -1);
        break;
    case kKeyN:
        if (pValue)
        {
            // Without candidate names the flag can only become false.
            pValue->m_bShowName = !pValue->m_bShowName && !pLeaf->m_Desc.m_Candidates.empty();
            NotifyLeaf(*pLeaf);
        }
        break;
    case kKeyPadMinus:
    case kKeyMinus:
    case kKeyFullStop:
        if (pValue)
        {
            // Typed characters gather in the text and are not announced; Enter commits them.
            pLeaf->Enable();
            pValue->m_strTypedText += code == kKeyFullStop ? '.' : '-';
        }
        break;
    case kKeyEnter:
        if (pValue)
        {
            pLeaf->Enable();
            // The commit comes before NotifyLeaf, which reads the value it reports.
            pValue->CommitText();
            NotifyLeaf(*pLeaf);
        }
        break;
    case kKeyPadPlus:
        // The array must be open, because the cursor then moves one line down, and below a closed
        // array that line is no element.
        if (bArrayLeaf && pLeaf->m_bExpanded)
        {
            pLeaf->InsertElement(valueIndex);
            NotifyLeaf(*pLeaf);
            m_Tree.MoveCursor(+1);
        }
        break;
    case kKeyI:
        m_Tree.SetDetails(!m_Tree.GetDetails());
        break;
    case kKeyX:
    {
        float* pEnableDraw = m_Tree.GetValueRef(kEnableDrawKey);
        *pEnableDraw = Toggled(*pEnableDraw);
        m_Tree.NotifyChange(kEnableDrawKey, *pEnableDraw);
        break;
    }
    case kKeyZ:
    {
        // Written straight into the tree; the next ReadTuningDrawParams picks it up.
        float* pEnableBackground = m_Tree.GetValueRef(kEnableBackgroundKey);
        *pEnableBackground = Toggled(*pEnableBackground);
        break;
    }
    case kKeyDelete:
        m_Filter.GetText().clear();
        m_Filter.Apply();
        ReselectCursorPath();
        break;
    case kKeyBackspace:
        // pop_back on an empty string is undefined, so an empty filter is left alone.
        if (!m_Filter.GetText().empty())
        {
            m_Filter.GetText().pop_back();
            m_Filter.Apply();
        }
        ReselectCursorPath();
        break;
    default:
        if (code >= kKeyDigit0 && code <= kKeyDigit9 && pValue)
        {
            // The codes of the digit keys are the ASCII digits, so the cast in the next step gives
            // the character.
            pLeaf->Enable();
            pValue->m_strTypedText += static_cast<char>(code);
        }
        break;
    }
}
