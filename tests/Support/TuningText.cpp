/*
 * Rewrites a tuning text line by line and notes which keys were met, so that one unmatched key
 * empties the whole result.
 */
#include "Support/TuningText.h"

#include <set>
#include <sstream>

namespace TuningText
{
std::string WithValues(const std::string& text, const std::map<std::string, std::string>& values)
{
    // As a set it counts a key once, even when several lines carry it and are changed.
    std::set<std::string> found;
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line))
    {
        for (const auto& value : values)
        {
            // The blank keeps "Fog" from matching a "FogColor" line.
            const std::string prefix = value.first + " ";
            if (line.compare(0, prefix.size(), prefix) != 0)
                continue;
            const size_t nValueStart = line.find_first_not_of(' ', prefix.size());
            const size_t nValueEnd =
                nValueStart == std::string::npos ? std::string::npos : line.find_first_of(" \t\r", nValueStart);
            // With "Speed" set to 7, "Speed   3 0.5" becomes "Speed 7 0.5".
            line = prefix + value.second + (nValueEnd == std::string::npos ? std::string() : line.substr(nValueEnd));
            found.insert(value.first);
        }
        out += line + "\n";
    }
    return found.size() == values.size() ? out : std::string();
}
} // namespace TuningText
