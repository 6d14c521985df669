#!/usr/bin/env bash
# The settings program's usage analytics end to end: the dialog opened under
# Wine against the stand-in collector of the analytics suite (HTTPS on
# 127.0.0.1:443); the test program's SettingsAnalytics case checks the hits.
# Usage: SettingsAnalyticsTest.sh <Settings.Dialog test program> <collector>   (run by ctest)
set -euo pipefail
test_program=$1
collector=$2
. "$(dirname "$VELLUMAR_WINE")/env"
cert=/usr/local/share/ca-certificates/vellumar-test-localhost.crt
key=/etc/ssl/private/vellumar-test-localhost.key
[ -s "$cert" ] && [ -s "$key" ] || { echo "FAILED: no test certificate: run scripts/setup.sh" >&2; exit 1; }
work=$(mktemp -d "$PWD/settings-analytics.XXXXXX")
/usr/bin/python3 "$collector" "$cert" "$key" "$work/requests.jsonl" "$work/ready" 2>"$work/server.err" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do [ -f "$work/ready" ] && break; sleep 0.1; done
[ -f "$work/ready" ] || { echo "FAILED: the collector did not start: $(cat "$work/server.err")" >&2; exit 1; }
VELLUMAR_COLLECTOR_RECORD="Z:${work//\//\\}\\requests.jsonl" WINEDEBUG=-all \
  "$VELLUMAR_WINE" "$test_program" --gtest_filter='SettingsAnalytics.*'
