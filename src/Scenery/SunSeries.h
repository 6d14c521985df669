// The coefficient tables of the apparent Sun: the abridged planetary series
// of the Earth's heliocentric longitude, latitude and radius, and the 63
// terms of the 1980 nutation theory, as published.
#pragma once

#include <cstddef>

// One term A cos(B + C tau); A in 1e-8 radian or 1e-8 astronomical unit.
struct EarthSeriesTerm
{
    double dA;
    double dB;
    double dC;
};

struct EarthSeries
{
    const EarthSeriesTerm* pTerms;
    size_t nCount;
};

// L0..L5, B0..B1, R0..R4.
extern const EarthSeries g_EarthLongitudeSeries[6];
extern const EarthSeries g_EarthLatitudeSeries[2];
extern const EarthSeries g_EarthRadiusSeries[5];

// Multipliers of D, M, M', F, Omega; then sin coefficient a + b T and cos
// coefficient c + d T, in 0.0001 arc second.
struct NutationTerm
{
    signed char nD, nM, nMm, nF, nOmega;
    double dA, dB, dC, dD;
};

extern const NutationTerm g_NutationTerms[63];
