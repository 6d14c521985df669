/*
 * Walks a text from one '<' to the next with a count of open elements, and answers false at the
 * first element that takes the count past the limit. Constructs that open no level are jumped over
 * whole, so markup inside them is not counted. The scan does not recurse, so its own stack use
 * stays flat however deep the text nests.
 */
#include "Utils/XmlNesting.h"

#include <cstring>
#include <string_view>

namespace XmlNesting
{
bool IsWithinDepth(const char* pText, size_t nLength, int nMaxDepth)
{
    const std::string_view text(pText ? pText : "", pText ? nLength : 0);
    // Past the end of what closes the construct at nFrom; the end of the text
    // when nothing does.
    auto skipPast = [&](size_t nFrom, std::string_view close) {
        const size_t nAt = text.find(close, nFrom);
        return nAt == std::string_view::npos ? text.size() : nAt + close.size();
    };

    int nDepth = 0;
    size_t i = text.find('<');
    while (i != std::string_view::npos && i < text.size())
    {
        const std::string_view rest = text.substr(i);
        if (rest.compare(0, 4, "<!--") == 0)
            i = skipPast(i + 4, "-->");
        else if (rest.compare(0, 9, "<![CDATA[") == 0)
            i = skipPast(i + 9, "]]>");
        else if (rest.size() > 1 && (rest[1] == '?' || rest[1] == '!'))
            i = skipPast(i + 2, ">");
        else if (rest.size() > 1 && rest[1] == '/')
        {
            // A stray closing tag must not push the count below zero, or later elements could nest
            // deeper than the limit unnoticed.
            if (nDepth > 0)
                --nDepth;
            i = skipPast(i + 2, ">");
        }
        else
        {
            // The tag's end, quoted attribute values skipped.
            size_t j = i + 1;
            char quote = 0;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote)
                    quote = c == quote ? 0 : quote;
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>' || c == '<')
                    break;
            }
            // With a limit of 1, "<a><b/></a>" passes, while "<a><b></b></a>" is refused at "<b>".
            const bool bSelfClosed = j < text.size() && text[j] == '>' && text[j - 1] == '/';
            if (!bSelfClosed && ++nDepth > nMaxDepth)
                return false;
            // A tag broken off by another '<' leaves i on that character, which is then read as
            // the next construct.
            i = j < text.size() && text[j] == '>' ? j + 1 : j;
        }
        i = i < text.size() ? text.find('<', i) : std::string_view::npos;
    }
    return true;
}
} // namespace XmlNesting
