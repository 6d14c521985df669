// The name patterns of FindFiles: ECMAScript regular expressions matched
// against whole names, case-insensitively.
#pragma once

#include <memory>
#include <regex>
#include <string>

namespace Storage
{

class CNamePattern
{
public:
    // An invalid expression matches nothing.
    explicit CNamePattern(const char* pszPattern);

    bool IsValid() const { return m_pRegex != nullptr; }
    bool Matches(const std::string& strName) const;

private:
    std::unique_ptr<std::regex> m_pRegex;
};

} // namespace Storage
