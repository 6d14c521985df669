/*
 * Hands out pointers to tree values, runs the callbacks bound to their keys and moves the panel's
 * cursor. Pointers and binding arguments both come from RequestValue, so running a binding also
 * creates its missing keys and marks them used and enabled. NotifyChange does not store the new
 * value: the caller must have written it to the tree before, because bindings of several keys read
 * it there. The cursor is a line number, and MoveCursor derives the selected node, value index and
 * path from it.
 */
#include "Utils/TuningControl.h"

#include <climits>
#include <set>
#include <utility>

#include "Utils/Log.h"

TuningControl::TuningControl()
    : m_pRoot(new CBranch()),
      m_pChangeHandler(nullptr),
      m_pSelectedNode(nullptr),
      m_nSelectedValueIndex(0),
      m_nCursorLine(0),
      m_bDetails(true)
{
    m_pRoot->m_bFixedOpen = true;
    // Both helpers take the raw root pointer. They are created here because members initialize in
    // declaration order, which puts m_pRoot after them.
    m_pLoader.reset(new CStructLoader(m_pRoot.get()));
    m_pResolver.reset(new CKeyResolver(m_pRoot.get()));
}

TuningControl::~TuningControl() = default;

bool TuningControl::IsModified() const
{
    return m_pRoot->HasModifiedValue();
}

TuningControl::CLeaf& TuningControl::GetLeaf(const std::string& strKey)
{
    return m_pResolver->FindOrCreate(strKey);
}

bool TuningControl::HasKey(const std::string& strKey)
{
    return m_pResolver->Find(strKey) != nullptr;
}

const TuningControl::KeySegments& TuningControl::SplitKey(const std::string& strKey)
{
    return m_pResolver->Split(strKey);
}

float* TuningControl::RequestValue(const std::string& strKey)
{
    CLeaf& leaf = GetLeaf(strKey);
    leaf.GetFirstValue().m_bUsed = true;
    leaf.Enable();
    return &leaf.GetFirstValue().m_fValue;
}

float* TuningControl::GetValueRef(const std::string& strKey)
{
    return RequestValue(strKey);
}

float* TuningControl::DefineValue(const std::string& strKey, float fDefault)
{
    // The test must come before GetLeaf, which would create the key. A value already in the tree
    // wins over the default.
    if (!HasKey(strKey))
        GetLeaf(strKey).GetFirstValue().m_fValue = fDefault;
    return RequestValue(strKey);
}

void TuningControl::AddBinding(const std::vector<std::string>& keys, std::function<void(const float*)> fn)
{
    TuningBinding binding;
    binding.fnCall = std::move(fn);
    binding.keys = keys;
    // Needs 1 to kMaxBindingKeys keys; an empty list would wrap the index. A binding of "a" and
    // "b" goes into m_Bindings[1] twice, so a change of either key finds it.
    BindingMap& map = m_Bindings[keys.size() - 1];
    for (const std::string& strKey : keys)
        map.emplace(strKey, binding);
    Invoke(binding);
}

// The array lives only for the call, so a callable must not keep the pointer.
void TuningControl::Invoke(const TuningBinding& binding)
{
    float values[kMaxBindingKeys];
    for (size_t i = 0; i < binding.keys.size(); ++i)
        values[i] = ReadValue(binding.keys[i]);
    binding.fnCall(values);
}

void TuningControl::Bind1(const std::string& k1, std::function<void(float)> fn)
{
    AddBinding({k1}, [fn](const float* v) { fn(v[0]); });
}

void TuningControl::Bind2(const std::string& k1, const std::string& k2, std::function<void(float, float)> fn)
{
    AddBinding({k1, k2}, [fn](const float* v) { fn(v[0], v[1]); });
}

void TuningControl::Bind3(const std::string& k1, const std::string& k2, const std::string& k3,
                          std::function<void(float, float, float)> fn)
{
    AddBinding({k1, k2, k3}, [fn](const float* v) { fn(v[0], v[1], v[2]); });
}

void TuningControl::Bind4(const std::string& k1, const std::string& k2, const std::string& k3,
                          const std::string& k4, std::function<void(float, float, float, float)> fn)
{
    AddBinding({k1, k2, k3, k4}, [fn](const float* v) { fn(v[0], v[1], v[2], v[3]); });
}

void TuningControl::Bind5(const std::string& k1, const std::string& k2, const std::string& k3,
                          const std::string& k4, const std::string& k5,
                          std::function<void(float, float, float, float, float)> fn)
{
    AddBinding({k1, k2, k3, k4, k5}, [fn](const float* v) { fn(v[0], v[1], v[2], v[3], v[4]); });
}

void TuningControl::DispatchKey(const std::string& strKey, const float* pfOneKeyValue)
{
    for (int nMap = 0; nMap < kMaxBindingKeys; ++nMap)
    {
        // Callbacks may bind further keys or redirect: walk a copy.
        std::vector<TuningBinding> bindings;
        auto range = m_Bindings[nMap].equal_range(strKey);
        for (auto it = range.first; it != range.second; ++it)
            bindings.push_back(it->second);

        for (const TuningBinding& binding : bindings)
        {
            // One-key bindings get the value passed in, if there is one; the others read all their
            // keys from the tree.
            if (nMap == 0 && pfOneKeyValue)
                binding.fnCall(pfOneKeyValue);
            else
                Invoke(binding);
        }
    }
}

void TuningControl::NotifyKey(const std::string& strKey)
{
    DispatchKey(strKey, nullptr);
}

// Walks map entries rather than bindings, so a callback bound to three keys runs three times.
void TuningControl::NotifyAll()
{
    for (int nMap = 0; nMap < kMaxBindingKeys; ++nMap)
    {
        std::vector<TuningBinding> bindings;
        for (const auto& entry : m_Bindings[nMap])
            bindings.push_back(entry.second);
        for (const TuningBinding& binding : bindings)
            Invoke(binding);
    }
}

void TuningControl::NotifyChange(const std::string& strKey, float fValue)
{
    if (m_pChangeHandler)
        m_pChangeHandler->OnValueChanged(strKey, fValue);
    DispatchKey(strKey, &fValue);
}

// Redirects are tried in the order they were added. An empty result means that no redirect
// applies.
std::string TuningControl::RewriteKey(const std::string& strKey) const
{
    std::string strResult;
    for (const TuningRedirect& redirect : m_Redirects)
    {
        if (redirect.Rewrite(strKey, strResult))
            return strResult;
    }
    return std::string();
}

void TuningControl::AddRedirect(const std::string& strPattern, const std::string& strReplacement)
{
    // The expression is compiled while the redirect is built; a bad one throws before it is added,
    // and the bindings stay untouched.
    try
    {
        m_Redirects.emplace_back(strPattern, strReplacement);
    }
    catch (const std::regex_error& error)
    {
        LogPrintf(&g_Log, "Error: tuning redirect \"%s\" is not a valid expression: %s\n", strPattern.c_str(),
                  error.what());
        return;
    }

    // Collects the moves first, because moving entries while walking the multimap would disturb
    // the walk. A key with two bindings is listed twice: its first move takes both and the second
    // finds an empty range.
    BindingMap& oneKeyMap = m_Bindings[0];
    std::vector<std::pair<std::string, std::string>> moves;
    std::set<std::string> newKeys;
    for (const auto& entry : oneKeyMap)
    {
        std::string strNewKey = RewriteKey(entry.first);
        if (strNewKey.empty())
            continue;
        moves.emplace_back(entry.first, strNewKey);
        newKeys.insert(strNewKey);
    }

    for (const auto& move : moves)
    {
        // A key that rewrites to itself keeps its bindings where they are.
        if (move.first != move.second)
        {
            auto range = oneKeyMap.equal_range(move.first);
            std::vector<TuningBinding> moved;
            for (auto it = range.first; it != range.second; ++it)
            {
                TuningBinding binding = it->second;
                // Invoke reads values through the binding's own key list, so this must change
                // along with the map key.
                binding.keys.assign(1, move.second);
                moved.push_back(binding);
            }
            oneKeyMap.erase(range.first, range.second);
            for (const TuningBinding& binding : moved)
                oneKeyMap.emplace(move.second, binding);
        }
        // All old keys are disabled before the loop below requests the new ones, so a key that is
        // both old and new ends up enabled.
        GetLeaf(move.first).Disable();
    }

    for (const std::string& strNewKey : newKeys)
    {
        RequestValue(strNewKey);
        NotifyKey(strNewKey);
    }
}

void TuningControl::MoveCursor(int nDelta)
{
    m_pRoot->ClearSelection();

    m_nCursorLine += nDelta;
    int nLineCount = m_pRoot->GetLineCount();
    if (m_nCursorLine >= nLineCount - 1)
        m_nCursorLine = nLineCount - 1;
    if (m_nCursorLine <= 0)
        m_nCursorLine = 0;

    CLine line = m_pRoot->GetLine(m_nCursorLine, std::string());
    m_pSelectedNode = line.pNode;
    m_nSelectedValueIndex = line.nValueIndex;
    m_strCursorPath = line.strKey;
    if (m_pSelectedNode)
    {
        m_pSelectedNode->m_bSelected = true;
        if (m_pSelectedNode->IsLeaf())
            static_cast<CLeaf*>(m_pSelectedNode)->m_nSelectedValueIndex = line.nValueIndex;
    }
}

void TuningControl::SelectPath(const KeySegments& segments, int nValueIndex)
{
    if (!segments.empty())
    {
        // Leaves out the last segment: it names the node to select, which need not be open itself.
        KeySegments branches(segments.begin(), segments.end() - 1);
        m_pRoot->ExpandPath(branches);
        // Must follow ExpandPath, since opening branches shifts the lines. Without segments the
        // cursor keeps its line and MoveCursor(0) just selects again.
        m_nCursorLine = m_pRoot->FindLine(segments, nValueIndex);
    }
    MoveCursor(0);
}
