/*
 * Looks up leaves by splitting a dotted key into a shared segment list and walking down from the
 * root with it.
 */
#include "Utils/TuningControl.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>

const TuningControl::KeySegments& TuningControl::CKeyResolver::Split(const std::string& strKey)
{
    m_Segments.clear();
    boost::algorithm::split(m_Segments, strKey, boost::algorithm::is_any_of("."));
    return m_Segments;
}

TuningControl::CLeaf* TuningControl::CKeyResolver::Find(const std::string& strKey)
{
    return m_pRoot->FindLeaf(Split(strKey));
}

TuningControl::CLeaf& TuningControl::CKeyResolver::FindOrCreate(const std::string& strKey)
{
    if (CLeaf* pLeaf = Find(strKey))
        return *pLeaf;
    // The failed Find has left this key's segments in m_Segments, so they need no second split.
    return m_pRoot->SetLeaf(m_Segments, CValueDesc(), std::vector<float>(1, 0.0f));
}
