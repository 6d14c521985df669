# Sourced by the end-to-end tests that talk to a stand-in server of ours on
# this machine (the analytics collector, the mail server): the certificate for
# "localhost" that scripts/setup.sh installs, and one server at a time run in
# the background until the test stops it (or ends).

vellumar_test_cert=/usr/local/share/ca-certificates/vellumar-test-localhost.crt
vellumar_test_key=/etc/ssl/private/vellumar-test-localhost.key
vellumar_server_pid=

# vellumar_start_server READY ERRORS COMMAND...
# Runs the command in the background, its errors in ERRORS, and waits until it
# makes the file READY. Returns 1 when the server ended first or was not ready
# within 30 seconds.
vellumar_start_server() {
  local ready=$1 errors=$2 _
  shift 2
  rm -f "$ready"
  "$@" 2>"$errors" &
  vellumar_server_pid=$!
  for _ in $(seq 300); do
    [ -f "$ready" ] && return 0
    kill -0 "$vellumar_server_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

vellumar_stop_server() {
  if [ -n "$vellumar_server_pid" ]; then
    kill "$vellumar_server_pid" 2>/dev/null || true
    wait "$vellumar_server_pid" 2>/dev/null || true
    vellumar_server_pid=
  fi
}
