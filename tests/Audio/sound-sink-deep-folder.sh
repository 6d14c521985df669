#!/usr/bin/env bash
# The recorded sound sink of the listening tests starts, serves on the socket
# its clients are given and records when the test's scratch folder lies deeper
# than a unix socket's path can reach (108 bytes), as it does in the build
# folder of a clone at a deep path: the server would otherwise cut the path
# and make its socket elsewhere, in a folder above, under a cut name.
# Usage: sound-sink-deep-folder.sh  (VELLUMAR_WINE is set by ctest)
set -euo pipefail
deep="$PWD/sound-sink-$(printf 'deep%.0s' $(seq 30))"
mkdir -p "$deep"
work=$(mktemp -d "$deep/XXXXXX")
[ ${#work} -gt 108 ] || { echo "the scratch folder is not deep enough: $work" >&2; exit 1; }
. "$(dirname "${BASH_SOURCE[0]}")/sound-sink.sh"
trap 'stop_sound_sink; rm -rf "$deep"' EXIT
start_sound_sink
socket=${PULSE_SERVER#unix:}
[ ${#socket} -lt 108 ] || { echo "the sound server's socket path is too long for a socket: $socket" >&2; exit 1; }
[ -S "$socket" ] || { echo "the sound server made no socket at $socket, where its clients look" >&2; exit 1; }
# The recorder takes the sink's real-time silence: its file grows (bounded
# at a minute).
for _ in $(seq 600); do
  [ "$(stat -c %s "$work/record.raw")" -gt 0 ] && break
  sleep 0.1
done
[ "$(stat -c %s "$work/record.raw")" -gt 0 ] || { echo "the sink's recording stayed empty" >&2; exit 1; }
echo "sound sink from a folder of ${#work} characters: serving and recording"
