#!/usr/bin/env bash
# The crash-report mail end to end under Wine: CrashReportRunTest (the driver)
# crashes CrashProbe and answers its report dialog, against a mail server on
# 127.0.0.1:25 (LoopbackMailServer.py) that
#  1. offers STARTTLS with the set-up script's certificate for "localhost":
#     send (the mail must come encrypted), don't send, a day with a sent report;
#  2. offers no STARTTLS: send (the mail comes in plain SMTP);
#  3. is down: send fails and leaves the day open.
# (A server with a certificate nobody vouches for is not a case here: Wine's
# Schannel does not check the server's certificate, so under Wine such a mail
# goes out; Windows' own Schannel refuses it.)
# Usage: CrashReportRunTest.sh <driver>   (run by ctest; VELLUMAR_WINE is set)
set -euo pipefail
driver=$1
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/../../Support/loopback-server.sh"
python=/usr/bin/python3
cert=$vellumar_test_cert
key=$vellumar_test_key
work=$(mktemp -d "$PWD/crash-report-run.XXXXXX")
trap 'vellumar_stop_server; rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*" >&2
  [ -s "$work/server.err" ] && { echo "--- mail server ---" >&2; cat "$work/server.err" >&2; }
  exit 1
}

[ -s "$cert" ] && [ -s "$key" ] || fail "no test certificate: run scripts/setup.sh"
"$python" -c 'import aiosmtpd' 2>/dev/null || fail "no aiosmtpd: run scripts/setup.sh"

start_server() {  # tls|plain
  mkdir -p "$work/mail-$1"
  vellumar_start_server "$work/ready" "$work/server.err" \
    "$python" "$here/LoopbackMailServer.py" "$1" "$cert" "$key" "$work/mail-$1" "$work/ready" ||
    fail "the mail server did not get ready"
}

run_driver() {  # mode, mail folder
  local status=0
  (cd "$work" && VELLUMAR_MAIL_MODE=$1 VELLUMAR_MAIL_DIR=$2 timeout 600 "$VELLUMAR_WINE" "$driver") || status=$?
  [ "$status" = 0 ] || fail "the driver failed in mode $1 (exit code $status)"
}

start_server tls
run_driver tls "$work/mail-tls"
vellumar_stop_server

start_server plain
run_driver plain "$work/mail-plain"
vellumar_stop_server

mkdir -p "$work/mail-down"
run_driver down "$work/mail-down"
echo "crash report: sent with and without STARTTLS, not sent, quiet day and failed send as expected"
