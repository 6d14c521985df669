// A random choice among a list of entries that prefers the entries chosen
// least often and never repeats the last choice while there is another one.
// The draws come from the C library generator, so that a run with the
// generator's default seed (the screenshot test mode) shows the same shots
// every time.
#pragma once

#include <cstdlib>
#include <vector>

template <class T>
class CRandomSelector
{
public:
    void Add(const T& entry)
    {
        m_Entries.push_back(entry);
        m_UseCounts.push_back(0);
        m_nLast = -1;
    }

    // Every index but the last choice whose use count is the smallest among
    // them; the last choice alone when it is the only entry. Ascending.
    std::vector<int> GetCandidates() const
    {
        std::vector<int> candidates;
        bool bAny = false;
        int nLeast = 0;
        for (int i = 0; i < static_cast<int>(m_UseCounts.size()); ++i)
        {
            if (i == m_nLast)
                continue;
            if (!bAny || m_UseCounts[i] < nLeast)
                nLeast = m_UseCounts[i];
            bAny = true;
        }
        for (int i = 0; i < static_cast<int>(m_UseCounts.size()); ++i)
        {
            if (i != m_nLast && m_UseCounts[i] == nLeast)
                candidates.push_back(i);
        }
        if (candidates.empty() && m_nLast >= 0)
            candidates.push_back(m_nLast);
        return candidates;
    }

    // Makes the next choice and counts it; the chosen index, or -1 when the
    // list is empty (no draw is made then).
    int Choose()
    {
        if (!m_Entries.empty())
        {
            const std::vector<int> candidates = GetCandidates();
            if (!candidates.empty())
                m_nLast = candidates[std::rand() % static_cast<int>(candidates.size())];
            else
                m_nLast = std::rand() % static_cast<int>(m_Entries.size());
        }
        if (m_nLast < 0 || m_nLast >= static_cast<int>(m_Entries.size()))
            return -1;
        ++m_UseCounts[m_nLast];
        return m_nLast;
    }

    size_t GetCount() const { return m_Entries.size(); }
    T& GetEntry(int nIndex) { return m_Entries[nIndex]; }
    const T& GetEntry(int nIndex) const { return m_Entries[nIndex]; }
    int GetUseCount(int nIndex) const { return m_UseCounts[nIndex]; }
    int GetLast() const { return m_nLast; }

private:
    std::vector<T> m_Entries;
    std::vector<int> m_UseCounts;
    int m_nLast = -1;
};
