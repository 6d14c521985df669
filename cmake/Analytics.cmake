# Settings of the usage analytics, for every program that sends hits.
# Only a release build sends to the analytics service; every other build sends
# to a server on this machine ("localhost"), so that no test reaches the service.
option(VELLUMAR_ANALYTICS_TO_SERVICE "Send usage analytics to the analytics service (release builds)" OFF)
set(VELLUMAR_ANALYTICS_SERVICE_HOST "www.google-analytics.com" CACHE STRING "Collection host of the analytics service")
set(VELLUMAR_ANALYTICS_ID_PREFIX "G" CACHE STRING "The vendor's one-letter prefix of the measurement identifier")
set(VELLUMAR_ANALYTICS_ORIGIN "https://www.corvanta.com" CACHE STRING "The https origin of the product's web site")
if(VELLUMAR_ANALYTICS_TO_SERVICE)
  set(VELLUMAR_ANALYTICS_HOST "${VELLUMAR_ANALYTICS_SERVICE_HOST}")
else()
  set(VELLUMAR_ANALYTICS_HOST "localhost")
endif()

# vellumar_analytics_settings(<target>): the definitions that AnalyticsSettings.cpp reads.
function(vellumar_analytics_settings target)
  target_compile_definitions(${target} PRIVATE
    VELLUMAR_ANALYTICS_HOST="${VELLUMAR_ANALYTICS_HOST}"
    VELLUMAR_ANALYTICS_ID_PREFIX="${VELLUMAR_ANALYTICS_ID_PREFIX}"
    VELLUMAR_ANALYTICS_ORIGIN="${VELLUMAR_ANALYTICS_ORIGIN}")
endfunction()
