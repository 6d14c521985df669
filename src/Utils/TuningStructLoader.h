// Reads the tuning file one line at a time. A line grammar recognises value
// lines, open-state lines ("%" key), the selection line ("(" path ")") and
// comments; its actions collect one line's key, values and description here
// and apply them to the tree as soon as the line is complete.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <memory>
#include <string>
#include <vector>

// The text of the position report after a value line: "Get : <this> [Line...".
extern const std::string ParserErrorMessage;

class TuningControl::CStructLoader
{
public:
    explicit CStructLoader(CBranch* pRoot);
    ~CStructLoader();

    // True when the line is empty or one of the line kinds matched at its start
    // (whether or not the whole line was used); false stops the loading.
    bool ParseLine(const std::string& strLine);
    // The path of the last selection line, kept from line to line.
    const KeySegments& GetSelectionPath() const { return m_SelectionPath; }

    // Actions of the line grammar, in the order their tokens occur.
    void SetDisabled();
    void AddPathSegment(const std::string& strSegment);
    void SetArray();
    void AddValue(double dValue);
    void SetStep(double dStep);
    void SetMin(double dMinimum);
    void SetMax(double dMaximum);
    void SetType(const std::string& strType);
    void SetPrecision(int nExponent);
    void SetCandidateName(const std::string& strName);
    void AddCandidate(double dValue);
    void Apply();
    void BeginOpenState();
    void OpenNode();
    void KeepPath();

private:
    class CLineGrammar;

    void Reset();
    std::string JoinPath() const;

    CBranch* m_pRoot;
    CValueDesc m_Desc;
    std::vector<float> m_Values;
    KeySegments m_Path;
    std::string m_strCandidateName;
    KeySegments m_SelectionPath;
    // Built once: the grammar caches its rule definitions between lines.
    std::unique_ptr<CLineGrammar> m_pGrammar;
};
