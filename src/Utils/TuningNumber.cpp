#include "Utils/TuningNumber.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include <boost/spirit/include/classic_core.hpp>

size_t ParseTuningReal(const char* pszText, double* pdValue)
{
    namespace classic = boost::spirit::classic;
    const char* pszEnd = pszText + std::strlen(pszText);
    classic::parse_info<const char*> info =
        classic::parse(pszText, pszEnd, classic::real_p[classic::assign_a(*pdValue)]);
    // The match length of the real parser leaves out a trailing point and the
    // exponent: measure what it consumed instead.
    return info.hit ? static_cast<size_t>(info.stop - pszText) : 0;
}

float FiniteTuningNumber(double dValue)
{
    if (std::isnan(dValue))
        return 0.0f;
    if (dValue > FLT_MAX)
        return FLT_MAX;
    if (dValue < -FLT_MAX)
        return -FLT_MAX;
    return static_cast<float>(dValue);
}
