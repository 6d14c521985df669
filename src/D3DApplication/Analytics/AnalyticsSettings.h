// Build settings of the usage analytics: where hits go, the measurement
// identifier and the web site origin sent with them. Their values come from
// cmake/Analytics.cmake, the one place they are set; a build that does not
// ask for the real service sends to this machine.
#pragma once

// Server name of the collection endpoint.
extern const char kAnalyticsHost[];
// The measurement identifier: the vendor's one-letter prefix, "-", the id.
extern const char kAnalyticsMeasurementId[];
// The https origin of the product's web site, sent in the Origin header.
extern const char kAnalyticsOrigin[];
