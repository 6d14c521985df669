# Sourced by the tests that listen to what Wine plays: a private PulseAudio
# server with one null sink (which keeps real time) and no real device, a
# recorder of the sink (parec, raw 16-bit stereo at 44.1 kHz), and Wine's
# ALSA driver routed to the server through ALSA's pulse plugin by this test's
# own ALSA configuration (the harness's prefix and other tests are untouched).
# Needs: $work (the test's scratch folder) and $VELLUMAR_WINE.
# Gives: start_sound_sink, stop_recording, $work/record.raw; the caller's EXIT
# trap must call stop_sound_sink.
# The server's socket and runtime folder lie in a short folder of their own
# under /tmp, not in $work: a unix socket's path holds at most 108 bytes, and
# $work may lie deep in a build folder.
for tool in pulseaudio parec pactl; do
  command -v "$tool" >/dev/null || { echo "sound sink: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
pulse_pid= record_pid= sink_runtime=

start_sound_sink() {
  mkdir -p "$work/home"
  sink_runtime=$(mktemp -d /tmp/vsink.XXXXXX)
  export HOME="$work/home" XDG_RUNTIME_DIR="$sink_runtime" PULSE_RUNTIME_PATH="$sink_runtime"
  export PULSE_SERVER="unix:$sink_runtime/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --system=no --disallow-module-loading \
    -L "module-null-sink sink_name=vellumar_sink rate=44100 channels=2" \
    -L "module-native-protocol-unix socket=$sink_runtime/native auth-anonymous=1" \
    >"$work/pulse.log" 2>&1 &
  pulse_pid=$!
  for _ in $(seq 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
  pactl info >/dev/null 2>&1 || { echo "sound sink: the sound server did not start" >&2; cat "$work/pulse.log" >&2; exit 1; }
  pactl set-default-sink vellumar_sink

  parec -d vellumar_sink.monitor --format=s16le --rate=44100 --channels=2 --raw >"$work/record.raw" &
  record_pid=$!

  cat >"$work/asound.conf" <<'ALSA'
pcm.!default { type pulse }
ctl.!default { type pulse }
ALSA
  # The harness's environment, with this test's ALSA configuration in place
  # of its silent one.
  . "$(dirname "$VELLUMAR_WINE")/env"
  export ALSA_CONFIG_PATH="$work/asound.conf"
}

stop_recording() {
  if [ -n "$record_pid" ]; then
    kill "$record_pid" 2>/dev/null || true
    wait "$record_pid" 2>/dev/null || true
    record_pid=
  fi
}

stop_sound_sink() {
  stop_recording
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
    pulse_pid=
  fi
  if [ -n "$sink_runtime" ]; then
    rm -rf "$sink_runtime"
    sink_runtime=
  fi
}
