/*
 * Cuts the typed filter text into name fragments, has the tree mark what matches them, and
 * rewrites the text in tidy form.
 */
#include "Graphics/TuningPanelFilter.h"

namespace
{

bool IsFragmentCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

} // namespace

// Fragments are added to those already held, so Apply clears them first. Empty ones are skipped:
// "CAR..SPEED" gives CAR and SPEED.
bool CTuningPanelFilter::SetFilter(const std::string& text)
{
    size_t position = 0;
    while (position < text.size())
    {
        const size_t start = position;
        while (position < text.size() && IsFragmentCharacter(text[position]))
            ++position;
        if (position > start)
            m_Segments.push_back(text.substr(start, position - start));
        if (position < text.size() && text[position] == '.')
            ++position;
        else
            break;
    }
    return position == text.size();
}

void CTuningPanelFilter::Apply()
{
    m_Segments.clear();
    SetFilter(m_strText);
    m_Root.ClearFilterMarks();
    m_Root.ApplyFilter(m_Segments);
    // back() below needs a character to read.
    if (m_strText.empty())
        return;
    // A text of dots alone has no fragments and becomes a single dot.
    const bool bFinalDot = m_strText.back() == '.';
    std::string tidy;
    for (size_t i = 0; i < m_Segments.size(); ++i)
        tidy += (i ? "." : "") + m_Segments[i];
    // Apply runs after each typed key; without the final dot a second fragment could never be
    // started.
    m_strText = bFinalDot ? tidy + "." : tidy;
}
