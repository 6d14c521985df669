#!/usr/bin/env bash
# Stops what start.sh started in the given folder: Wine's server and the virtual display.
dir=$1
if [ -f "$dir/env" ]; then
  . "$dir/env"
  wineserver -k 2>/dev/null || true
  rm -f "$dir/env"
fi
if [ -f "$dir/xvfb.pid" ]; then
  kill "$(cat "$dir/xvfb.pid")" 2>/dev/null || true
  rm -f "$dir/xvfb.pid"
fi
exit 0
