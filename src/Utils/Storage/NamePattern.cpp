/*
 * Compiles a pattern once for many names; a null or malformed one leaves m_pRegex empty, and
 * Matches then returns false for every name.
 */
#include "Utils/Storage/NamePattern.h"

namespace Storage
{

CNamePattern::CNamePattern(const char* pszPattern)
{
    if (!pszPattern)
        return;
    try
    {
        m_pRegex.reset(new std::regex(pszPattern, std::regex::ECMAScript | std::regex::icase));
    }
    catch (const std::regex_error&)
    {
        m_pRegex.reset();
    }
}

bool CNamePattern::Matches(const std::string& strName) const
{
    return m_pRegex && std::regex_match(strName, *m_pRegex);
}

} // namespace Storage
