/*
 * Builds the text in one pass from left to right, never rescanning what it inserted: "Loading...
 * %.1i%%" with 42 gives "Loading... 42%".
 */
#include "D3DApplication/Screensaver/LoadingScreenText.h"

std::string FormatLoadingText(const std::string& pattern, int nPercent)
{
    static const std::string kNumberField = "%.1i";
    std::string text;
    for (size_t i = 0; i < pattern.size();)
    {
        // compare clips its range at the end of the pattern, so a short tail just does not match.
        if (pattern.compare(i, kNumberField.size(), kNumberField) == 0)
        {
            text += std::to_string(nPercent);
            i += kNumberField.size();
        }
        else if (pattern.compare(i, 2, "%%") == 0)
        {
            text += '%';
            i += 2;
        }
        else
        {
            text += pattern[i++];
        }
    }
    return text;
}
