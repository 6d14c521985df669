// The one tree of tunable float values of the player, addressed by dotted keys
// ("Tuning.Colors.Path.r"). It is filled from the built-in tuning text, edited on
// the developer's panel and saved back as "values.txt". Features keep the
// pointer that DefineValue or GetValueRef hands out (it never moves for the
// life of the tree) or bind callbacks that run whenever their keys change.
//
// The node and value classes are nested in TuningControl and live in their own
// headers, which this header includes at its end: include only this one.
#pragma once

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class TuningControl
{
public:
    struct ValueCandidate;
    class CValueDesc;
    class CValue;
    class CNode;
    class CBranch;
    class CLeaf;
    struct CLine;
    class CKeyResolver;
    class CStructLoader;
    class CChangeHandler;
    class TuningRedirect;
    struct TuningBinding;

    typedef std::vector<std::string> KeySegments;

    TuningControl();
    virtual ~TuningControl();

    TuningControl(const TuningControl&) = delete;
    TuningControl& operator=(const TuningControl&) = delete;

    // --- The tuning file (resource "CONTROLFILE" 108, saved as "values.txt").

    // Fills the tree from the program's own resource; true when the resource
    // exists and every line parsed. Always ends by opening the root and putting
    // the panel cursor on the saved selection.
    bool LoadControlFile();
    // The same from a text held in memory (the resource's bytes).
    bool LoadControlText(const std::string& strText);
    // Writes the tree to strFileName through strFileName + ".tmp", keeping five
    // rotating backups "%s.bak%i". False when nothing could be written.
    bool Save(const std::string& strFileName);
    // Whether a visible leaf holds a value that differs from its loaded value.
    bool IsModified() const;
    // Logs the position of text that follows a complete value line.
    static void ReportParseError(unsigned nLine, unsigned nColumn);

    // --- Keys.

    // The leaf of the key, created with its branches (value 0.0) when missing.
    CLeaf& GetLeaf(const std::string& strKey);
    // Whether the leaf exists; creates nothing.
    bool HasKey(const std::string& strKey);
    // The key's segments; valid only until the next key operation.
    const KeySegments& SplitKey(const std::string& strKey);

    // --- Values. Both mark the key used and enabled.

    float* GetValueRef(const std::string& strKey);
    // Creates the key with the default when missing (its loaded value stays 0).
    float* DefineValue(const std::string& strKey, float fDefault);

    // --- Bindings: each is called once at once and again whenever one of its
    // keys changes. The callable must not be empty.

    void Bind1(const std::string& k1, std::function<void(float)> fn);
    void Bind2(const std::string& k1, const std::string& k2, std::function<void(float, float)> fn);
    void Bind3(const std::string& k1, const std::string& k2, const std::string& k3,
               std::function<void(float, float, float)> fn);
    void Bind4(const std::string& k1, const std::string& k2, const std::string& k3, const std::string& k4,
               std::function<void(float, float, float, float)> fn);
    void Bind5(const std::string& k1, const std::string& k2, const std::string& k3, const std::string& k4,
               const std::string& k5, std::function<void(float, float, float, float, float)> fn);

    // Runs every binding entered under the key (not the change handler).
    void NotifyKey(const std::string& strKey);
    // Runs every binding of every map.
    void NotifyAll();
    // After the panel changed a value: the change handler, then the key's
    // bindings, the one-key ones receiving fValue.
    void NotifyChange(const std::string& strKey, float fValue);

    // Rewrites the keys of the existing one-key bindings through all redirects
    // (ECMAScript pattern matched against the whole key, sed-style replacement).
    void AddRedirect(const std::string& strPattern, const std::string& strReplacement);

    void SetChangeHandler(CChangeHandler* pHandler) { m_pChangeHandler = pHandler; }
    CChangeHandler* GetChangeHandler() const { return m_pChangeHandler; }

    CBranch& GetRoot() { return *m_pRoot; }
    const CBranch& GetRoot() const { return *m_pRoot; }

    // --- Panel cursor (the panel itself draws and takes keys).

    // Moves the cursor by delta lines, clamped to the outline, and selects the
    // node of the new line.
    void MoveCursor(int nDelta);
    // Opens the branches along the key and puts the cursor on its line; a key
    // that cannot be shown puts it on the first line.
    void SelectPath(const KeySegments& segments, int nValueIndex);

    CNode* GetSelectedNode() const { return m_pSelectedNode; }
    int GetSelectedValueIndex() const { return m_nSelectedValueIndex; }
    const std::string& GetCursorPath() const { return m_strCursorPath; }
    int GetCursorLine() const { return m_nCursorLine; }
    void SetCursorLine(int nLine) { m_nCursorLine = nLine; }
    bool GetDetails() const { return m_bDetails; }
    void SetDetails(bool bDetails) { m_bDetails = bDetails; }

private:
    typedef std::multimap<std::string, TuningBinding> BindingMap;
    static const int kMaxBindingKeys = 5;

    // Enters a binding of 1 to 5 keys and calls it once.
    void AddBinding(const std::vector<std::string>& keys, std::function<void(const float*)> fn);
    // GetLeaf, then mark the first value used and the leaf enabled.
    float* RequestValue(const std::string& strKey);
    float ReadValue(const std::string& strKey) { return *RequestValue(strKey); }
    // Calls one binding with the current values of its keys.
    void Invoke(const TuningBinding& binding);
    // The bindings of one key, one-key map first; pfOneKeyValue, when given,
    // replaces the value read for the one-key bindings.
    void DispatchKey(const std::string& strKey, const float* pfOneKeyValue);
    // The first redirect that matches the whole key gives the new key.
    std::string RewriteKey(const std::string& strKey) const;

    std::unique_ptr<CStructLoader> m_pLoader;
    std::unique_ptr<CKeyResolver> m_pResolver;
    std::unique_ptr<CBranch> m_pRoot;
    CChangeHandler* m_pChangeHandler;

    CNode* m_pSelectedNode;
    int m_nSelectedValueIndex;
    std::string m_strCursorPath;
    int m_nCursorLine;
    bool m_bDetails;

    // m_Bindings[n - 1] holds the bindings of n keys.
    BindingMap m_Bindings[kMaxBindingKeys];
    std::vector<TuningRedirect> m_Redirects;
};

#define VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#include "Utils/TuningValueDesc.h"
#include "Utils/TuningValue.h"
#include "Utils/TuningNode.h"
#include "Utils/TuningLeaf.h"
#include "Utils/TuningBranch.h"
#include "Utils/TuningKeyResolver.h"
#include "Utils/TuningStructLoader.h"
#include "Utils/TuningChangeHandler.h"
#include "Utils/TuningRedirect.h"
#include "Utils/TuningBinding.h"
