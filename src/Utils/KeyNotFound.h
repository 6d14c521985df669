// Raised by a settings-tree lookup whose path runs through a value that is
// not a subtree.
#pragma once

#include <stdexcept>
#include <string>

namespace Node
{

class KeyNotFound : public std::runtime_error
{
public:
    explicit KeyNotFound(const std::string& strPath)
        : std::runtime_error("Key not found: " + strPath)
    {
    }
};

} // namespace Node
