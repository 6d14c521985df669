// The loading screen's percentage text from its (translated) pattern.
#pragma once

#include <string>

// Puts the percentage where the pattern says "%.1i" and a percent sign for
// each "%%". The pattern comes from the language file and is never handed to
// printf, so a broken translation cannot read arguments that do not exist;
// any other "%" is kept as it stands.
std::string FormatLoadingText(const std::string& pattern, int nPercent);
