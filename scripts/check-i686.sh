#!/usr/bin/env bash
# Compiles every source of the project for 32-bit Windows (syntax and types only):
# pointer-size and calling-convention faults show up here, although only the 64-bit
# build can run on these machines.
# Usage: scripts/check-i686.sh <configured-build-folder>
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$1
/usr/bin/python3 - "$repo" "$build" <<'PY' | xargs -0 -P "$(nproc)" -n 1 bash -c 'eval "$0"' || { echo "i686 check: FAILED" >&2; exit 1; }
import json, os, shlex, sys
repo, build = sys.argv[1], sys.argv[2]
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    source = os.path.realpath(entry["file"])
    if not source.startswith(repo + os.sep) or source.startswith(os.path.realpath(build) + os.sep):
        continue
    if not source.endswith((".c", ".cc", ".cpp", ".cxx")):
        continue
    args = shlex.split(entry["command"])
    compiler = args[0].replace("x86_64-w64-mingw32", "i686-w64-mingw32")
    kept, skip = [], False
    for a in args[1:]:
        if skip:
            skip = False
            continue
        if a in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if a in ("-c", "-MD", "-MMD"):
            continue
        kept.append(a)
    cmd = "cd %s && %s -fsyntax-only %s" % (shlex.quote(entry["directory"]), shlex.quote(compiler), " ".join(shlex.quote(a) for a in kept))
    sys.stdout.write(cmd + "\0")
PY
echo "i686 check: all sources compile for 32-bit Windows"
