// The analytics build settings, from the definitions cmake/Analytics.cmake makes.
#include "D3DApplication/Analytics/AnalyticsSettings.h"

#if !defined(VELLUMAR_ANALYTICS_HOST) || !defined(VELLUMAR_ANALYTICS_ID_PREFIX) || !defined(VELLUMAR_ANALYTICS_ORIGIN)
#error "the analytics settings come from cmake/Analytics.cmake"
#endif

// Gives the three declared constants their storage and their build-time values; adjacent string
// literals join, so prefix and id become one string.
const char kAnalyticsHost[] = VELLUMAR_ANALYTICS_HOST;
const char kAnalyticsMeasurementId[] = VELLUMAR_ANALYTICS_ID_PREFIX "-QW7RTZ4KPA";
const char kAnalyticsOrigin[] = VELLUMAR_ANALYTICS_ORIGIN;
