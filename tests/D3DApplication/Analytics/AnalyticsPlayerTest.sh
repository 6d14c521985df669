#!/usr/bin/env bash
# The player's usage analytics end to end, under Wine, against a stand-in
# collection server on this machine (LoopbackCollector.py, HTTPS on
# 127.0.0.1:443 with the set-up script's certificate for "localhost"):
#  1. a test-mode run sends the start timing, the page view, the screen view
#     and "end", with the fixed query, the session fields and the headers;
#  2. with "DisableAnalytics" present, as text, number or bytes, no client id
#     is made and no session counted;
#  3. with the server down the player runs and exits as usual.
# Other tests' players may post to the same port meanwhile: hits are told
# apart by this test's own client id.
# Usage: AnalyticsPlayerTest.sh <path of the player>   (run by ctest; VELLUMAR_WINE is set)
set -euo pipefail
player=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$(dirname "$VELLUMAR_WINE")/env"
. "$here/../../Support/loopback-server.sh"
python=/usr/bin/python3
cert=$vellumar_test_cert
key=$vellumar_test_key
client_id=7E570000-AAAA-4BBB-8CCC-0123456789AB
work=$(mktemp -d "$PWD/analytics-run.XXXXXX")
trap 'vellumar_stop_server; rm -rf "$work"' EXIT
cd "$work"

fail() {
  echo "FAILED: $*" >&2
  [ -f requests.jsonl ] && { echo "--- requests ---" >&2; cat requests.jsonl >&2; }
  exit 1
}

[ -s "$cert" ] && [ -s "$key" ] || fail "no test certificate: run scripts/setup.sh"

start_server() {
  vellumar_start_server "$work/ready" "$work/server.err" \
    "$python" "$here/LoopbackCollector.py" "$cert" "$key" "$work/requests.jsonl" "$work/ready" ||
    fail "the collector did not get ready: $(cat "$work/server.err")"
}

reg_maker() { "$VELLUMAR_WINE" reg "$@" /reg:64 >/dev/null 2>&1; }

run_player() {
  local status=0
  timeout 180 "$VELLUMAR_WINE" "$player" "/TESTINGMODE=1,1,1" || status=$?
  [ "$status" = 0 ] || fail "the player ended with exit code $status"
}

# Our hits, one JSON line each.
our_hits() { [ -f requests.jsonl ] && grep -F "cid=$client_id" requests.jsonl || true; }

reg_maker add 'HKLM\Software\Corvanta' /v ClientGuid /t REG_SZ /d "$client_id" /f
reg_maker add 'HKLM\Software\Corvanta' /v SessionCount /t REG_SZ /d 41 /f
reg_maker delete 'HKLM\Software\Corvanta' /v DisableAnalytics /f || true

# 1. Analytics on.
start_server
run_player
# The "end" hit was waited for before the player exited.
our_hits > hits.jsonl
"$python" - hits.jsonl "$client_id" <<'PY' || fail "the hits are not as expected"
import json, sys, urllib.parse
cid = sys.argv[2]
def query(hit):
    path, _, q = hit["path"].partition("?")
    assert path == "/g/collect", hit["path"]
    return urllib.parse.parse_qsl(q, keep_blank_values=True)
# The posts run side by side, so they may arrive in any order: "_s" numbers them.
hits = sorted((json.loads(line) for line in open(sys.argv[1])), key=lambda h: int(dict(query(h))["_s"]))
events = [dict(query(h))["en"] for h in hits]
assert events == ["timing", "page_view", "ScreenView", "end"], events
for i, hit in enumerate(hits):
    q = query(hit)
    keys = [k for k, _ in q]
    d = dict(q)
    assert keys[:6] == ["v", "tid", "cid", "seg", "sr", "ul"], keys
    assert d["v"] == "2" and d["cid"] == cid and d["seg"] == "1", d
    assert d["tid"].endswith("-QW7RTZ4KPA") and len(d["tid"]) == 12, d["tid"]
    assert d["sct"] == "42", d
    assert d["_s"] == str(i + 1), d
    assert ("_ss" in d) == (i == 0) and "_fv" not in d, d
    assert d["up.app_name"] and " " not in d["up.app_name"], d
    assert d["up.is_wallpaper"] == "False" and d["upn.screen_count"] == "1", d
    assert "x" in d["sr"], d
    assert hit["method"] == "POST" and hit["body"] == 0, hit
    h = {k.lower(): v for k, v in hit["headers"].items()}
    assert h["host"] == "localhost", h
    assert h["content-type"] == "text/plain; charset=utf-8", h
    assert h["origin"].startswith("https://"), h
    assert h["sec-fetch-site"] == "cross-site" and h["sec-fetch-mode"] == "no-cors" and h["sec-fetch-dest"] == "empty", h
    assert h.get("user-agent"), h
    assert h.get("referer") == "Application", h
    if d["en"] == "page_view":
        assert "sid" not in d and "_et" not in d, d
    else:
        assert d["sid"].isdigit() and int(d["sid"]) <= 1000000000, d
    if i >= 1:
        assert d["dl"] == d["dt"] == d["up.app_name"] + "/Screensaver", d
    else:
        assert "dl" not in d, d
sids = {dict(query(h)).get("sid") for h in hits} - {None}
assert len(sids) == 1, sids
print("hits:", events)
PY
count=$("$VELLUMAR_WINE" reg query 'HKLM\Software\Corvanta' /v SessionCount /reg:64 2>/dev/null | tr -d '\r' | awk '/SessionCount/ {print $3}')
[ "$count" = 42 ] || fail "SessionCount must read 42 after the run, not '$count'"

# 2. Opted out, in every form an administrator may store the value: no client
#    id is made (without one no hit can be sent, and other players on this
#    machine may post to the same port meanwhile) and nothing is counted.
for form in "REG_SZ 0" "REG_DWORD 1" "REG_BINARY 01"; do
  set -- $form
  reg_maker add 'HKLM\Software\Corvanta' /v DisableAnalytics /t "$1" /d "$2" /f
  reg_maker delete 'HKLM\Software\Corvanta' /v ClientGuid /f || true
  : > requests.jsonl
  run_player
  ! "$VELLUMAR_WINE" reg query 'HKLM\Software\Corvanta' /v ClientGuid /reg:64 >/dev/null 2>&1 ||
    fail "a client id was written although DisableAnalytics is present as $form"
  count=$("$VELLUMAR_WINE" reg query 'HKLM\Software\Corvanta' /v SessionCount /reg:64 2>/dev/null | tr -d '\r' | awk '/SessionCount/ {print $3}')
  [ "$count" = 42 ] || fail "an opted-out run must not count a session (SessionCount '$count', $form)"
done
reg_maker delete 'HKLM\Software\Corvanta' /v DisableAnalytics /f
reg_maker add 'HKLM\Software\Corvanta' /v ClientGuid /t REG_SZ /d "$client_id" /f

# 3. The server down: the player runs and exits as usual.
vellumar_stop_server
run_player
echo "analytics: hits, opt-out and server down as expected"
