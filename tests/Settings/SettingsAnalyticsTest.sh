#!/usr/bin/env bash
# The settings program's usage analytics end to end: the dialog opened under
# Wine against the stand-in collector of the analytics suite (HTTPS on
# 127.0.0.1:443); the test program's SettingsAnalytics case checks the hits.
# Usage: SettingsAnalyticsTest.sh <Settings.Dialog test program> <collector>   (run by ctest)
set -euo pipefail
test_program=$1
collector=$2
. "$(dirname "$VELLUMAR_WINE")/env"
. "$(dirname "$0")/../Support/loopback-server.sh"
cert=$vellumar_test_cert
key=$vellumar_test_key
[ -s "$cert" ] && [ -s "$key" ] || { echo "FAILED: no test certificate: run scripts/setup.sh" >&2; exit 1; }
work=$(mktemp -d "$PWD/settings-analytics.XXXXXX")
trap 'vellumar_stop_server; rm -rf "$work"' EXIT
vellumar_start_server "$work/ready" "$work/server.err" \
  /usr/bin/python3 "$collector" "$cert" "$key" "$work/requests.jsonl" "$work/ready" ||
  { echo "FAILED: the collector did not start: $(cat "$work/server.err")" >&2; exit 1; }
VELLUMAR_COLLECTOR_RECORD="Z:${work//\//\\}\\requests.jsonl" WINEDEBUG=-all \
  "$VELLUMAR_WINE" "$test_program" --gtest_filter='SettingsAnalytics.*'
