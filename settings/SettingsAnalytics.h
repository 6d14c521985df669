// The settings program's usage analytics: one "Settings" screen view each
// time the settings dialog opens, with the same client id and session count
// as the player and a description of the system. The client stays until the
// program ends, so that the dialog's "Visit..." click goes through it too.
#pragma once

#include <string>

#include <windows.h>

#include "DisplayRecords.h"

class GoogleAnalytics4;

// Nothing when "DisableAnalytics" exists or no client id can be had.
// Replaces (and so ends) an earlier client.
void SendSettingsAnalytics(const MonitorRecord* pMonitors, UINT nMonitors);

// The process-wide client, or none.
GoogleAnalytics4* GetSettingsAnalytics();

// Ends the client (its "end" hit goes out); before the program leaves.
void ReleaseSettingsAnalytics();
