// The maker's web site as the "Visit..." button opens it: an address per
// language the dialog speaks (settings of the build), and the query that
// tells the site where the visitor came from.
#pragma once

#include <string>

// The address for the language tag ("de", "fr", "ru"; any other gets the
// default one) with the source query appended.
std::string GetWebsiteAddress(const std::string& languageTag);
