// The Sun's apparent place, for the direction of the Moon's light: the
// Earth's heliocentric place from the abridged planetary series, the 1980
// nutation, the mean obliquity of the 1984 polynomial, and the annual
// aberration. Dynamical time is universal time plus a fixed 67.184 s.
#include <cmath>

#include "Scenery/SkyClock.h"
#include "Scenery/SkyFrame.h"
#include "Scenery/SunSeries.h"

namespace
{
// 67.184 s in days.
const double kDynamicalTimeLead = 0.0007775925925925925;

// Treats the series as coefficients of a polynomial in dTau: series k is summed as cosine terms
// and weighted by dTau to the power k. The sum keeps the tables' unit, so callers scale it by
// 1e-8. nSeriesCount must not exceed the array's length, since nothing else bounds the loop.
double SumSeries(const EarthSeries* pSeries, int nSeriesCount, double dTau)
{
    double dSum = 0.0;
    for (int k = 0; k < nSeriesCount; ++k)
    {
        double dPart = 0.0;
        for (size_t i = 0; i < pSeries[k].nCount; ++i)
        {
            const EarthSeriesTerm& term = pSeries[k].pTerms[i];
            dPart += term.dA * std::cos(term.dB + term.dC * dTau);
        }
        dSum += dPart * std::pow(dTau, (double)k);
    }
    return dSum;
}

// Nutation in longitude and in obliquity, 0.0001 arc second.
void ComputeNutation(double dTE, double& dPsi, double& dEpsilon)
{
    const double dTE2 = dTE * dTE;
    const double dTE3 = dTE2 * dTE;
    // These angles are in degrees and run through several turns per century; they need no
    // reduction because only sines and cosines are taken of them.
    const double dD = 297.85036 + 445267.11148 * dTE - 0.0019142 * dTE2 + dTE3 / 189474.0;
    const double dM = 357.52772 + 35999.05034 * dTE - 0.0001603 * dTE2 - dTE3 / 300000.0;
    const double dMm = 134.96298 + 477198.867398 * dTE + 0.0086972 * dTE2 + dTE3 / 56250.0;
    const double dF = 93.27191 + 483202.017538 * dTE - 0.0036825 * dTE2 + dTE3 / 327270.0;
    const double dOmega = 125.04452 - 1934.136261 * dTE + 0.0020708 * dTE2 + dTE3 / 450000.0;
    dPsi = 0.0;
    dEpsilon = 0.0;
    for (const NutationTerm& term : g_NutationTerms)
    {
        const double dArgument =
            (term.nD * dD + term.nM * dM + term.nMm * dMm + term.nF * dF + term.nOmega * dOmega) * SkyAngles::kDegToRad;
        dPsi += std::sin(dArgument) * (term.dA + term.dB * dTE);
        dEpsilon += std::cos(dArgument) * (term.dC + term.dD * dTE);
    }
}

// Mean obliquity, arc seconds.
double MeanObliquity(double dU)
{
    // dU is in units of 10,000 years. At dU 0 only the first coefficient remains: 84381.448 / 3600
    // is about 23.4393 degrees.
    static const double kCoefficients[] = {84381.448, -4680.93, -1.55, 1999.25, -51.38, -249.67,
                                           -39.05,    7.12,     27.87, 5.79,    2.45};
    double dSum = 0.0;
    double dPower = 1.0;
    for (double dCoefficient : kCoefficients)
    {
        dSum += dCoefficient * dPower;
        dPower *= dU;
    }
    return dSum;
}
} // namespace

SkyPlace ComputeSunApparentPositionAt(double dJulianDay, SunApparentDetail* pDetail)
{
    // Julian centuries, then millennia, then ten-thousands of years from J2000, each the unit its
    // polynomial expects: dTE 1 gives dTau 0.1 and dU 0.01.
    const double dTE = (dJulianDay + kDynamicalTimeLead - SkyClock::kJ2000) / 36525.0;
    const double dTau = dTE / 10.0;
    const double dU = dTE / 100.0;

    const double dL = NormaliseDegrees(SumSeries(g_EarthLongitudeSeries, 6, dTau) * 1e-8 * SkyAngles::kRadToDeg);
    const double dB = SumSeries(g_EarthLatitudeSeries, 2, dTau) * 1e-8 * SkyAngles::kRadToDeg;
    const double dR = SumSeries(g_EarthRadiusSeries, 5, dTau) * 1e-8;

    // Seen from the Earth, the Sun lies opposite to the Earth's heliocentric place, hence the half
    // turn here and the sign change of the latitude. For dL 200 the sum 380 becomes 20.
    double dGeometricLongitude = dL + 180.0;
    if (dGeometricLongitude >= 360.0)
        dGeometricLongitude -= 360.0;
    const double dBeta = -dB;

    double dPsi, dEpsilonNutation;
    ComputeNutation(dTE, dPsi, dEpsilonNutation);
    const double dMeanObliquity = MeanObliquity(dU) / 3600.0;
    // The divisor is 10000 * 3600, from 0.0001 arc second to degrees.
    const double dEpsilon = dMeanObliquity + dEpsilonNutation / 36000000.0;
    // Aberration moves the longitude back by 20.4898 arc seconds over the distance, about 0.0057
    // degrees at dR 1. The result is not wrapped again, so it can lie just outside 0 to 360, which
    // the trigonometry below tolerates.
    const double dLambda = dGeometricLongitude + dPsi / 36000000.0 - 20.4898 / (3600.0 * dR);

    const double dLambdaRad = dLambda * SkyAngles::kDegToRad;
    const double dEpsilonRad = dEpsilon * SkyAngles::kDegToRad;
    const double dBetaRad = dBeta * SkyAngles::kDegToRad;
    // atan2 keeps the quadrant that a plain quotient would lose; it can return negative angles,
    // hence the normalising.
    const double dAlpha = NormaliseDegrees(
        std::atan2(std::sin(dLambdaRad) * std::cos(dEpsilonRad) - std::tan(dBetaRad) * std::sin(dEpsilonRad),
                   std::cos(dLambdaRad)) *
        SkyAngles::kRadToDeg);
    const double dDelta = std::asin(std::sin(dBetaRad) * std::cos(dEpsilonRad) +
                                    std::cos(dBetaRad) * std::sin(dEpsilonRad) * std::sin(dLambdaRad)) *
                          SkyAngles::kRadToDeg;

    if (pDetail)
    {
        // Units differ between the fields: nutation is stored in arc seconds, the radius in
        // astronomical units, the other angles in degrees.
        pDetail->dLongitude = dL;
        pDetail->dLatitude = dB;
        pDetail->dRadius = dR;
        pDetail->dNutationLongitude = dPsi / 10000.0;
        pDetail->dNutationObliquity = dEpsilonNutation / 10000.0;
        pDetail->dMeanObliquity = dMeanObliquity;
        pDetail->dApparentLongitude = dLambda;
        pDetail->dRightAscension = dAlpha;
        pDetail->dDeclination = dDelta;
    }
    SkyPlace place;
    place.fDeclination = (float)dDelta;
    // The sidereal angle follows the Earth's rotation, so it takes universal time without the
    // dynamical lead. The difference is formed in double before it is narrowed to float.
    place.fHourAngle = (float)(dAlpha - FullSiderealAngle(dJulianDay));
    return place;
}

SkyPlace ComputeSunApparentPosition(double dDayOffset)
{
    return ComputeSunApparentPositionAt(SkyClock::Instance().GetJulianDay() + dDayOffset);
}

D3DXVECTOR3 SunInWorld(double dJulianDay)
{
    SunApparentDetail sun;
    // Uses the double angles of the detail record, not the float fields of the returned place.
    ComputeSunApparentPositionAt(dJulianDay, &sun);
    D3DXVECTOR3 v = WorldDirection(sun.dRightAscension, sun.dDeclination, dJulianDay);
    D3DXVec3Normalize(&v, &v);
    return v;
}
