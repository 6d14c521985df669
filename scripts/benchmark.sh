#!/usr/bin/env bash
# The benchmark: builds, then runs under Wine on a virtual display of
# 1024 x 768 with Mesa's software renderer set up as in scripts/wine-speed.sh
# (and two renderer threads), every Wine process pinned to two cores, and
# prints one table:
#   1. the player's screenshot test run, unpaced, along its fixed camera path:
#      its whole frame (sky, stars, glow, flares, landscape): frame times,
#      frames per second, process CPU time per frame, and the frame time
#      against the frame-rate cap the framework picks (25 or 30 fps);
#   2. the landscape alone, like for like: the same test run by a copy of the
#      player whose packs and tuning leave the sky's parts out, against our
#      bare Direct3D 9 program drawing the same landscape pack with the same
#      basic states (lighting, fog, texture stages) along the same views; the
#      ratio of the two is the engine's overhead;
#   3. state calls per frame the state cache passed and filtered, draw calls;
#   4. the player's pack reading against protobuf's own parse of the largest
#      pack, and the time from the player's start to its first frame;
#   5. the paced player at its frame cap (the framework's, or the one given):
#      the frame rate it shows against the cap, and its CPU use against the
#      unpaced cost of as many frames.
# Every figure judged is a ratio or a count of this one run; times are printed,
# never asserted. Exits non-zero only when a program crashed or a figure is
# missing.
#
# Usage: scripts/benchmark.sh [--short] [--cap 25|30]
#   --short             the short form the test command runs (fewer frames)
#   --cap N             the paced run's frame cap, set through the player's
#                       "CustomFPSLimit" value: 30 is what a 60 Hz monitor
#                       gives, 25 what the virtual display's 0 Hz gives (the
#                       default: the framework's own choice)
#   VELLUMAR_BUILD_DIR  build folder (default: build/)
#   VELLUMAR_BENCHMARK_CORES  the two cores every Wine process is pinned to
#                       (default: 0,1)
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${VELLUMAR_BUILD_DIR:-$repo/build}
say() { echo "benchmark: $*" >&2; }
short=0
cap=
while [ $# -gt 0 ]; do
  case "$1" in
    --short) short=1 ;;
    --cap) cap=${2:-}; shift ;;
    *) say "unknown argument $1"; exit 2 ;;
  esac
  shift
done
case "$cap" in ''|[1-9]|[1-9][0-9]|[1-9][0-9][0-9]) ;; *) say "--cap takes frames per second"; exit 2 ;; esac

# The test run's first shot comes after 4 s of scene time, past the 3 s
# fade-in; the frames after it are measured. The paced run is measured once
# its fade has ended.
if [ "$short" = 1 ]; then
  test_mode=2,4,2; paced_seconds=3
else
  test_mode=2,4,12; paced_seconds=10
fi
warmup_frames=$(( $(echo "$test_mode" | cut -d, -f2) * 25 ))

"$repo/scripts/setup.sh" >/dev/null
"$repo/scripts/configure.sh" "$build" >/dev/null
cmake --build "$build" --target VellumarPlayer VellumarBenchmark SceneTestPacks >/dev/null
# The product's packs, where the build has them as a target of their own.
cmake --build "$build" --target VellumarPacks >/dev/null 2>&1 || true
player="$build/player/Vellumar 3D Screensaver.exe"
tool="$build/tools/benchmark/VellumarBenchmark.exe"
for f in "$player" "$tool"; do [ -f "$f" ] || { say "the build made no $f"; exit 1; }; done

# The packs whose largest the parse times: the product's when the build made
# them, else the test packs. (Both drawings take the packs the player carries.)
product_pack="$build/packs/Vellumar.SSS"
[ -f "$product_pack" ] ||
  product_pack=$(find "$build" -name Vellumar.SSS -not -path "$build/benchmark/*" -print -quit 2>/dev/null || true)
if [ -n "$product_pack" ]; then
  pack_dir=$(dirname "$product_pack")
  mapfile -t draw_packs < <(find "$pack_dir" -maxdepth 1 -iname '*.sss' | sort)
else
  pack_dir="$build/tests/Scene/packs"
  draw_packs=("$pack_dir/SceneLoadFirst.SSS" "$pack_dir/SceneLoadSecond.SSS" "$pack_dir/Large.SSS")
  say "no product packs in the build: the test packs stand in"
fi
largest_pack=$(ls -S "${draw_packs[@]}" | head -n 1)

# Mesa's software renderer as WINE.md measured it: allocator settings, CSMT
# off, two renderer threads; every Wine process on cores 0 and 1, or on the
# two VELLUMAR_BENCHMARK_CORES names (so that runs side by side in other
# build folders do not share cores; their ratios then hold within each run).
. "$repo/scripts/wine-speed.sh"
export LP_NUM_THREADS=2
cores=${VELLUMAR_BENCHMARK_CORES:-0,1}
case "$cores" in [0-9]*,[0-9]*) ;; *) say "VELLUMAR_BENCHMARK_CORES takes two cores, as 2,3"; exit 2 ;; esac
pin=(taskset -c "$cores")

run="$build/benchmark"
mkdir -p "$run"
export WINEPREFIX="$run/prefix"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=en_US.UTF-8
unset LC_ALL
if [ ! -d "$WINEPREFIX/drive_c" ]; then
  say "making the Wine prefix $WINEPREFIX (once)"
  "${pin[@]}" wineboot -i >/dev/null 2>&1
  "${pin[@]}" wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1
  wineserver -w
fi

. "$repo/scripts/virtual-display.sh"
vellumar_start_xvfb 90 "$run/xvfb.log" -screen 0 1024x768x24
player_pid=
cleanup() {
  [ -z "$player_pid" ] || kill "$player_pid" 2>/dev/null || true
  vellumar_stop_wine_and_xvfb
}
trap cleanup EXIT
export DISPLAY=$VELLUMAR_XVFB_DISPLAY
vellumar_silent_sound "$run"
"${pin[@]}" wineserver -p >/dev/null 2>&1 </dev/null
vellumar_wine_speed_registry

results="$run/results"
rm -rf "$results"
mkdir -p "$results"
cd "$results"
log_of_run() { # the player's log, wherever its settings put it
  find "$WINEPREFIX/drive_c" -name Vellumar.log -newer "$1" -print -quit 2>/dev/null
}

# 1, 3, 4 (loading): the screenshot test run of the whole frame.
say "player test run /TESTINGMODE=$test_mode"
touch "$results/start-mark"
status=0
VELLUMAR_FRAME_VIEWS=views.bin timeout 900 "${pin[@]}" wine "$player" "/TESTINGMODE=$test_mode" \
  > "$results/test-run.out" 2>&1 || status=$?
[ "$status" = 0 ] || say "the player's test run ended with $status"
log=$(log_of_run "$results/start-mark")
[ -z "$log" ] || cp "$log" "$results/test-run.log"

# 2: the landscape alone, by a copy of the player without the sky's parts
# (in a folder of its own, where its pictures go too), which also records its
# views; then the bare drawing of the same pack along them.
landscape="$results/landscape"
mkdir -p "$landscape"
if timeout 300 "${pin[@]}" wine "$tool" landscape "Z:$player" "Z:$landscape/$(basename "$player")" \
    "Z:$results/Landscape.SSS" "Z:$results/landscape-values.txt" > "$results/landscape.txt"; then
  say "landscape-only test run /TESTINGMODE=$test_mode"
  touch "$results/landscape-mark"
  status=0
  (cd "$landscape" && VELLUMAR_FRAME_VIEWS=views.bin timeout 900 "${pin[@]}" wine "$landscape/$(basename "$player")" \
    "/TESTINGMODE=$test_mode" > "$results/landscape-run.out" 2>&1) || status=$?
  [ "$status" = 0 ] || say "the landscape-only test run ended with $status"
  log=$(log_of_run "$results/landscape-mark")
  [ -z "$log" ] || cp "$log" "$results/landscape-run.log"

  say "bare drawing of the landscape pack"
  timeout 900 "${pin[@]}" wine "$tool" draw --views "$landscape/views.bin" --tuning landscape-values.txt \
    --warmup "$warmup_frames" --picture bare.png Landscape.SSS \
    > "$results/bare.txt" || say "the bare drawing failed"
else
  say "the landscape-only copy of the player was not written"
fi

# 4: the pack parse.
say "pack parse of $(basename "$largest_pack")"
timeout 900 "${pin[@]}" wine "$tool" parse "Z:$(dirname "$largest_pack")" "$(basename "$largest_pack")" 3 \
  > "$results/parse.txt" || say "the pack parse failed"

# 5: the paced player (its normal run), CPU time read from outside; the cap
# given goes where the player reads a custom limit, and goes again after.
# Then the same run unpaced (a cap no frame reaches), with the same seed, so
# along the same views: what those frames cost and how many of them the two
# cores allow, against which the paced run's rate and CPU use are judged.
maker_key='HKLM\Software\Corvanta'
unpaced_cap=1000
normal_run() { # NAME CAP (empty: the framework's)
  local name=$1 run_cap=$2 pid log t0 t1 c0 c1 hz
  if [ -n "$run_cap" ]; then
    "${pin[@]}" wine reg add "$maker_key" /v CustomFPSLimit /t REG_SZ /d "$run_cap" /f /reg:64 >/dev/null 2>&1
  else
    "${pin[@]}" wine reg delete "$maker_key" /v CustomFPSLimit /f /reg:64 >/dev/null 2>&1 || true
  fi
  say "$name player run, $paced_seconds s measured${run_cap:+, cap $run_cap fps}"
  touch "$results/$name-mark"
  VELLUMAR_RANDOM_SEED=1 "${pin[@]}" wine "$player" > "$results/$name.out" 2>&1 &
  player_pid=$!
  pid=$player_pid
  cpu_ticks() { # user + system time of the player's process, in clock ticks
    awk '{ sub(/^.*\) /, ""); print $12 + $13 }' "/proc/$pid/stat" 2>/dev/null || echo ""
  }
  log=
  for _ in $(seq 600); do
    log=$(log_of_run "$results/$name-mark")
    if [ -n "$log" ] && grep -q "Deleting splash screen" "$log"; then break; fi
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.2
  done
  if [ -n "$log" ] && kill -0 "$pid" 2>/dev/null; then
    t0=$(date +%s.%N); c0=$(cpu_ticks)
    sleep "$paced_seconds"
    t1=$(date +%s.%N); c1=$(cpu_ticks)
    hz=$(getconf CLK_TCK)
    if [ -n "$c0" ] && [ -n "$c1" ]; then
      awk -v c0="$c0" -v c1="$c1" -v hz="$hz" -v t0="$t0" -v t1="$t1" \
        'BEGIN { printf "cpu %.3f\nwall %.3f\n", (c1 - c0) / hz, t1 - t0 }' > "$results/$name.txt"
      [ -z "$run_cap" ] || echo "cap $run_cap" >> "$results/$name.txt"
    fi
    "${pin[@]}" wine "$tool" close >/dev/null || say "no player window to close"
    for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  fi
  if kill -0 "$pid" 2>/dev/null; then
    say "the $name player did not end"
    kill "$pid" 2>/dev/null || true
  fi
  wait "$pid" 2>/dev/null || true
  player_pid=
  [ -z "$log" ] || cp "$log" "$results/$name.log"
}
normal_run paced "$cap"
normal_run unpaced "$unpaced_cap"
# The unpaced run's cap is not to be kept: the next run takes the framework's.
"${pin[@]}" wine reg delete "$maker_key" /v CustomFPSLimit /f /reg:64 >/dev/null 2>&1 || true

cd "$repo"
echo
echo "Benchmark $(date -u +%Y-%m-%d), $(nproc) cores here, pinned to 2 ($cores): $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "packs: the player's own; row 2 draws its landscape pack without the sky's objects (Landscape.SSS)"
"${VELLUMAR_HOST_PYTHON:-/usr/bin/python3}" "$repo/tools/benchmark/make_table.py" "$results"
