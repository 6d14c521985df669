// A rewrite of tuning keys: keys that the expression (ECMAScript grammar)
// matches as a whole become the replacement, written in sed form: "&" is the
// whole match, a backslash and a digit a sub-match, a backslash and any other
// character that character. Lets families of keys share one tuned value.
// Part of TuningControl; include "Utils/TuningControl.h".
#pragma once

#ifndef VELLUMAR_TUNING_CONTROL_CLASS_DEFINED
#error "Include Utils/TuningControl.h, which includes this header"
#endif

#include <regex>
#include <string>

class TuningControl::TuningRedirect
{
public:
    // Throws std::regex_error for a pattern that does not compile.
    TuningRedirect(const std::string& strPattern, const std::string& strReplacement);

    // The rewritten key when the expression matches the whole key.
    bool Rewrite(const std::string& strKey, std::string& strResult) const;

private:
    std::regex m_Expression;
    std::string m_strReplacement;
};
