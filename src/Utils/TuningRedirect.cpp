/*
 * Matches a key against the expression and builds the new key by walking the replacement text
 * once, character by character.
 */
#include "Utils/TuningControl.h"

#include <cctype>

TuningControl::TuningRedirect::TuningRedirect(const std::string& strPattern, const std::string& strReplacement)
    : m_Expression(strPattern, std::regex::ECMAScript), m_strReplacement(strReplacement)
{
}

bool TuningControl::TuningRedirect::Rewrite(const std::string& strKey, std::string& strResult) const
{
    std::smatch match;
    if (!std::regex_match(strKey, match, m_Expression))
        return false;

    // The match refers to the characters of strKey, so strResult must be a different string.
    strResult.clear();
    for (size_t i = 0; i < m_strReplacement.size(); ++i)
    {
        char c = m_strReplacement[i];
        if (c == '&')
        {
            strResult += match.str(0);
        }
        else if (c == '\\')
        {
            // A backslash at the very end adds nothing.
            if (++i == m_strReplacement.size())
                break;
            char next = m_strReplacement[i];
            if (std::isdigit(static_cast<unsigned char>(next)))
            {
                // "\0" equals "&", and a group number the expression lacks adds nothing. With
                // groups "a" and "b", "\2.\1" gives "b.a".
                size_t nGroup = static_cast<size_t>(next - '0');
                if (nGroup < match.size())
                    strResult += match.str(nGroup);
            }
            else
            {
                strResult += next;
            }
        }
        else
        {
            strResult += c;
        }
    }
    return true;
}
