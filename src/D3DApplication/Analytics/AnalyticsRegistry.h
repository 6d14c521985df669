// The analytics values under the maker-wide key, shared with the settings
// program: the opt-out "DisableAnalytics", the persistent client id
// "ClientGuid" and the session counter "SessionCount". Nothing here is logged.
#pragma once

#include <cstdint>
#include <string>

// True when "DisableAnalytics" exists, whatever its type and content.
bool IsAnalyticsDisabled();

// The stored client id, or a new GUID text stored now (bCreated then true).
// Empty when there is none and none could be stored.
std::string GetClientGuid(bool& bCreated);

// The stored session count plus one (1 when missing or not a number), stored.
int32_t IncrementSessionCount();
