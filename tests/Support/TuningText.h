// A tuning text (the player's values.txt) with some keys set to new values,
// for a copy of the player tuned by a test.
#pragma once

#include <map>
#include <string>

namespace TuningText
{
// The text with each key's value replaced; the rest of the key's line (its
// step, range and type) stays. Empty when a key has no line of its own (a
// switched-off "#Key" is none): the test would otherwise run untuned.
std::string WithValues(const std::string& text, const std::map<std::string, std::string>& values);
} // namespace TuningText
