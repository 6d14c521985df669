# Sourced by every script of ours that runs Wine on a virtual X display (the
# test harness, the run script, the benchmark, the two-monitor tests): the
# display itself and a silent sound device.

# vellumar_start_xvfb FIRST LOG [Xvfb screen arguments...]
# Starts Xvfb on the first free display number from FIRST, its output in LOG,
# and waits until it serves. Sets VELLUMAR_XVFB_PID and VELLUMAR_XVFB_DISPLAY
# (":N"); the caller exports DISPLAY and ends the server. Several scripts start
# displays at once, so a number another server takes between the look and the
# start is passed over (the lock file names the server that owns it). Returns 1,
# with Xvfb's output on stderr, when no display came up.
vellumar_start_xvfb() {
  local n=$1 log=$2 pid owner attempt _
  shift 2
  VELLUMAR_XVFB_PID=
  VELLUMAR_XVFB_DISPLAY=
  for attempt in 1 2 3 4 5 6 7 8; do
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    Xvfb ":$n" "$@" -nolisten tcp >"$log" 2>&1 &
    pid=$!
    for _ in $(seq 300); do
      owner=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock" || true)
      if [ -n "$owner" ] && [ "$owner" != "$pid" ]; then
        break # another server won this number
      fi
      if [ "$owner" = "$pid" ] && [ -e "/tmp/.X11-unix/X$n" ]; then
        VELLUMAR_XVFB_PID=$pid
        VELLUMAR_XVFB_DISPLAY=":$n"
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    n=$((n + 1))
  done
  echo "Xvfb did not start:" >&2
  cat "$log" >&2
  return 1
}

# vellumar_stop_wine_and_xvfb
# Ends the Wine session and the display vellumar_start_xvfb started; for a
# script's exit trap.
vellumar_stop_wine_and_xvfb() {
  wineserver -k 2>/dev/null || true
  kill "$VELLUMAR_XVFB_PID" 2>/dev/null || true
}

# vellumar_silent_sound DIR
# ALSA's default device swallows every sample (DIR/asound.conf, exported as
# ALSA_CONFIG_PATH): a machine without a sound card prints no screen of ALSA
# errors, and the programs' sound runs as it would on one.
vellumar_silent_sound() {
  cat >"$1/asound.conf" <<'ALSA'
pcm.!default { type null }
ctl.!default { type hw card 0 }
ALSA
  export ALSA_CONFIG_PATH="$1/asound.conf"
}
