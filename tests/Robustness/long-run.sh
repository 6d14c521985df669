#!/usr/bin/env bash
# The long run of the robustness campaign: tens of thousands of damaged
# inputs a family (the CI run takes a few hundred), in the test harness.
# A case that crashes, hangs or runs out of memory ends the program; its
# input is kept in fixtures/<family>/seed-<seed>.bin (which every later run
# replays) and the run goes on from the next seed. Prints, a family, the
# cases, the time and the failures.
#
#   tests/Robustness/long-run.sh [build folder] [cases a family] [family ...]
# (several may run at once, each over its own families)
# VELLUMAR_ROBUSTNESS_WINEDEBUG sets Wine's debug channels for the run:
# warn+heap turns on Wine's heap checking (block tails, freed blocks), which
# the campaign's heap walk after every case then sees; about ten times slower.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-build}" && pwd)
cases=${2:-20000}
shift $(($# < 2 ? $# : 2))
families=("$@")
if [ ${#families[@]} -eq 0 ]; then
  families=(ScenePack ScenePackFields EffectXml EffectStructure TuningText BitmapFont Languages DdsHeader Wave Ogg StarCatalogue Playlist M3u
    RegistrySettings)
fi
folder="$build/tests/Robustness"
program="$folder/RobustnessReaders.exe"
[ -x "$program" ] || { echo "long-run: build RobustnessReaders first ($program)" >&2; exit 2; }
# A harness of its own (prefix and display), so that ctest and other long
# runs may go on beside it.
harness="$folder/long-run-harness.$$"
"$here/../WineHarness/start.sh" "$harness" >/dev/null
# A copy of the program, so that a rebuild during the run changes nothing.
cp "$program" "$harness/RobustnessReaders.exe"
program="$harness/RobustnessReaders.exe"
trap '"$here/../WineHarness/stop.sh" "$harness" >/dev/null 2>&1; rm -rf "$harness"' EXIT
export VELLUMAR_ROBUSTNESS_FAILURES="$here/fixtures"
logs="$folder/long-run-logs"
mkdir -p "$logs"
# The seeds from VELLUMAR_ROBUSTNESS_FIRST_SEED (1) on: several runs of one
# family may share its seeds out.
first_seed=${VELLUMAR_ROBUSTNESS_FIRST_SEED:-1}
for family in "${families[@]}"; do rm -f "$logs/$family.$first_seed".*.log; done

status=0
for family in "${families[@]}"; do
  first=$first_seed
  end=$((first + cases))
  failures=0
  started=$(date +%s)
  run=0
  while [ "$first" -lt "$end" ]; do
    run=$((run + 1))
    log="$logs/$family.$first_seed.$run.log"
    (cd "$folder" && . "$harness/env" && export WINEDEBUG=${VELLUMAR_ROBUSTNESS_WINEDEBUG:-$WINEDEBUG} \
      VELLUMAR_ROBUSTNESS_FIRST_SEED=$first \
      VELLUMAR_ROBUSTNESS_CASES=$((end - first)) && wine "$program" --gtest_filter="Readers.$family") >"$log" 2>&1
    rc=$?
    grep -E '^ROBUSTNESS (FAILURE|kept)|Failure|let out' "$log" | sed "s/^/  $family: /"
    failures=$((failures + $(grep -c -E '^ROBUSTNESS FAILURE|: the reader let out' "$log")))
    [ $rc -eq 0 ] && break
    status=1
    last=$(grep -oE "^case $family seed [0-9]+" "$log" | tail -1 | awk '{print $4}')
    # A failure outside the damaged inputs (a valid or kept input): nothing to go on with.
    [ -n "$last" ] || { echo "  $family: failed before its damaged inputs, see $log"; break; }
    first=$((last + 1))
  done
  ran=$(cat "$logs/$family.$first_seed".*.log | grep -c "^case $family seed ")
  echo "$family: seeds $first_seed-$((first_seed + cases - 1)), $ran damaged inputs run, $(($(date +%s) - started)) s, $failures failures"
done
exit $status
