// Facts about the machine that both programs send as user properties: the
// operating system's version, the user's country and interface language.
// Each is false, with the text unchanged, when the system cannot say.
#pragma once

#include <string>

// "%i.%i.%i": major, minor and build number (RtlGetVersion, so not capped by
// the program's manifest).
bool QueryOsVersion(std::string& text);
// The two-letter ISO code of the user's nation.
bool QueryCountry(std::string& text);
// The two-letter ISO 639 code of the user's interface language; false for the
// custom default language, which has none.
bool QueryOsLanguage(std::string& text);
