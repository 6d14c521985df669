#!/usr/bin/env bash
# Starts the test harness in the given folder: a fresh WINEPREFIX copied from a
# template (made once with wineboot and kept outside the repository) and a virtual
# X display. Writes the environment for wine-run.sh into <folder>/env.
set -euo pipefail
dir=$1
# Mesa's software renderer at full speed (allocator settings, CSMT off).
. "$(dirname "$0")/../../scripts/wine-speed.sh"
. "$(dirname "$0")/../../scripts/virtual-display.sh"
mkdir -p "$dir"
"$(dirname "$0")/stop.sh" "$dir" || true

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=en_US.UTF-8 LC_ALL=
cache_root=${VELLUMAR_DEPS_CACHE:-/var/cache/vellumar-deps}
template="$cache_root/wineprefix-$(wine --version | tr -c 'a-zA-Z0-9.\n' '_')-$(sha256sum "$0" | cut -c1-12)"

# Silent audio: ALSA's default device swallows every sample.
vellumar_silent_sound "$dir"

make_template() {
  local tmp="$template.tmp.$$"
  rm -rf "$tmp"
  WINEPREFIX="$tmp" wineboot -i >/dev/null 2>&1
  WINEPREFIX="$tmp" wineserver -w
  # A crash must never wait for a person at Wine's crash dialog.
  WINEPREFIX="$tmp" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  WINEPREFIX="$tmp" wine reg add 'HKCU\Software\Wine\Drivers' /v Audio /t REG_SZ /d alsa /f >/dev/null 2>&1
  WINEPREFIX="$tmp" vellumar_wine_speed_registry
  WINEPREFIX="$tmp" wineserver -w
  mv "$tmp" "$template" 2>/dev/null || rm -rf "$tmp"
}
[ -d "$template" ] || make_template
rm -rf "$dir/prefix"
cp -a "$template" "$dir/prefix"

# The virtual X display.
vellumar_start_xvfb 90 "$dir/xvfb.log" -screen 0 1280x1024x24 || { echo "start: no virtual display" >&2; exit 1; }
echo "$VELLUMAR_XVFB_PID" > "$dir/xvfb.pid"

cat > "$dir/env" <<ENV
export WINEPREFIX="$dir/prefix"
export DISPLAY="$VELLUMAR_XVFB_DISPLAY"
export WINEDEBUG="$WINEDEBUG"
export WINEDLLOVERRIDES="$WINEDLLOVERRIDES"
export LANG=en_US.UTF-8
unset LC_ALL
export ALSA_CONFIG_PATH="$ALSA_CONFIG_PATH"
export GLIBC_TUNABLES="$GLIBC_TUNABLES"
ENV
# Start Wine's server and services once, before the tests: test programs that
# would otherwise race to start them stall for up to a minute.
. "$dir/env"
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd.exe /c exit >/dev/null 2>&1 || true
echo "harness: WINEPREFIX=$dir/prefix DISPLAY=$VELLUMAR_XVFB_DISPLAY"
