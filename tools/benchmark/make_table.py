#!/usr/bin/env python3
"""The benchmark's table, from what one run of scripts/benchmark.sh collected.

Every figure compared is a ratio or a count from the same run, so that the
noise of a shared machine cancels; absolute times are printed, never judged.
Exits with 1 when a figure is missing (a program crashed or did not write it).

Usage: make_table.py RUN_FOLDER
  RUN_FOLDER holds test-run.log (the player's log of its test run of the whole
  frame), landscape-run.log (the log of the landscape-only copy's test run),
  bare.txt (the bare drawing's output), parse.txt (the pack parse's output),
  paced.log (the player's log of its paced run) and paced.txt (the paced
  run's CPU and wall seconds as lines "cpu 1.23" and "wall 10.0", and the
  cap it was given, when one was, as "cap 30"), and unpaced.log and
  unpaced.txt, the same of the same normal run (the same seed, so the same
  views) under a cap no frame reaches.
"""
import re
import sys
from pathlib import Path

NUMBER = r"([0-9]+(?:\.[0-9]+)?)"
FRAME_STATISTICS = re.compile(
    r"statistics: frames (\d+), frame ms mean NUM median NUM p95 NUM, CPU ms per frame NUM, "
    r"state calls per frame passed NUM filtered NUM, draw calls per frame NUM".replace("NUM", NUMBER))
FIRST_FRAME = re.compile(r"First frame drawn NUM s after the start".replace("NUM", NUMBER))
PARSE = re.compile(r"Pack parse statistics: pack (\S+), bytes (\d+), items (\d+), storage stream ms NUM, "
                   r"raw parse ms NUM, storage read alone ms NUM".replace("NUM", NUMBER))
AVERAGE_FPS = re.compile(r"Average FPS: NUM".replace("NUM", NUMBER))
# The paced rate once the fade-in has ended (the run's average above counts
# the start's slow frames too).
SHOWN_AFTER_FADE = re.compile(r"Frames shown after the fade: \d+ in NUM s, NUM per second".replace("NUM", NUMBER))
# What those frames cost without the waits: drawing and presenting.
WORK_PER_FRAME = re.compile(r"drawn and presented in NUM ms a frame".replace("NUM", NUMBER))
MESHES = re.compile(r"meshes (\d+), triangles (\d+)")
LEFT_OUT = re.compile(r"Landscape copy: sky objects left out (\d+ of \d+)")
PACED = re.compile(r"^(cpu|wall|cap) NUM$".replace("NUM", NUMBER), re.M)
# The framework's monitor line: the cap is 25 fps where the refresh rate is a
# multiple of 25 (0 Hz, as a virtual display reports, included), else 30.
MONITOR = re.compile(r"Monitor 0 found\..* (\d+) Hz")

# Targets: (what, test on the figure, text)
TARGETS = {
    "overhead": (lambda v: v <= 1.2, "<= 1.2"),
    "cap": (lambda v: v <= 1.0, "<= 1: held"),
    "cap30": (lambda v: v <= 0.9, "<= 0.9"),
    "p95": (lambda v: v <= 1.0, "<= 1"),
    "pass-through": (lambda v: v <= 30.0, "<= 30 %"),
    "parse": (lambda v: v >= 0.8, ">= 0.8"),
    "loading": (lambda v: v < 4.0, "< 4 s"),
    "paced-rate": (lambda v: v >= 0.98, ">= 0.98"),
    "paced-fit": (lambda v: v >= 0.98, ">= 0.98"),
    "paced": (lambda v: v <= 1.1, "<= 1.1"),
}
# The 30 fps cap (a 60 Hz monitor's) whose frame the whole frame is also
# measured against, with room to spare; and the frame its slow frames (p95)
# must still fit, the 25 fps cap's.
CAP30_FRAME_MS = 1000.0 / 30.0
P95_FRAME_MS = 1000.0 / 25.0


def read(folder, name):
    path = folder / name
    return path.read_text(errors="replace") if path.exists() else ""


def frame_figures(text):
    found = FRAME_STATISTICS.findall(text)
    if not found:
        return None
    frames, mean, median, p95, cpu, passed, filtered, draws = found[-1]
    return {"frames": int(frames), "mean": float(mean), "median": float(median), "p95": float(p95),
            "cpu": float(cpu), "passed": float(passed), "filtered": float(filtered), "draws": float(draws)}


def main():
    folder = Path(sys.argv[1])
    missing = []
    player = frame_figures(read(folder, "test-run.log"))
    landscape = frame_figures(read(folder, "landscape-run.log"))
    monitor = MONITOR.findall(read(folder, "test-run.log"))
    cap = (25.0 if int(monitor[0]) % 25 == 0 else 30.0) if monitor else None
    bare_text = read(folder, "bare.txt")
    bare = frame_figures(bare_text)
    first = FIRST_FRAME.findall(read(folder, "test-run.log"))
    parse = PARSE.findall(read(folder, "parse.txt"))
    fps = [rate for _, rate in SHOWN_AFTER_FADE.findall(read(folder, "paced.log"))] or \
        AVERAGE_FPS.findall(read(folder, "paced.log"))
    paced = dict((k, float(v)) for k, v in PACED.findall(read(folder, "paced.txt")))
    unpaced_fps = SHOWN_AFTER_FADE.findall(read(folder, "unpaced.log"))
    unpaced = dict((k, float(v)) for k, v in PACED.findall(read(folder, "unpaced.txt")))
    paced_work = WORK_PER_FRAME.findall(read(folder, "paced.log"))
    meshes = MESHES.findall(bare_text)
    left_out = LEFT_OUT.findall(read(folder, "landscape.txt"))
    for name, value in (("player test run statistics", player), ("landscape-only test run statistics", landscape),
                        ("frame-rate cap (monitor line)", cap), ("bare run statistics", bare),
                        ("first frame time", first), ("pack parse", parse), ("paced frame rate", fps),
                        ("paced CPU time", paced.get("cpu")), ("paced wall time", paced.get("wall")),
                        ("unpaced normal run's frame rate", unpaced_fps), ("unpaced CPU time", unpaced.get("cpu")),
                        ("unpaced wall time", unpaced.get("wall"))):
        if value is None or value == []:
            missing.append(name)
    if not player or not player["frames"]:
        missing.append("player frames")

    rows = []

    def row(figure, value, target_key=None, ratio=None):
        mark = ""
        if target_key is not None and ratio is not None:
            test, text = TARGETS[target_key]
            held = text.endswith(": held")
            text = text[:-len(": held")] if held else text
            mark = "%s: %s" % (text, ("held" if held else "met") if test(ratio) else ("NOT held" if held else "NOT met"))
        rows.append((figure, value, mark))

    def ms(v):
        return "%.2f ms" % v

    if player:
        row("1 player, unpaced, whole frame: frames", "%d" % player["frames"])
        row("1 player: frame time mean / median / p95",
            "%s / %s / %s" % (ms(player["mean"]), ms(player["median"]), ms(player["p95"])))
        row("1 player: frames per second", "%.1f" % (1000.0 / player["mean"]))
        row("1 player: process CPU time per frame", ms(player["cpu"]))
        if cap:
            against = player["mean"] / (1000.0 / cap)
            row("1 whole frame / cap's frame (%.0f fps: %.0f ms), mean" % (cap, 1000.0 / cap), "%.2f" % against,
                "cap", against)
        against30 = player["mean"] / CAP30_FRAME_MS
        row("1 whole frame / 30 fps cap's frame (%.1f ms), mean" % CAP30_FRAME_MS, "%.2f" % against30,
            "cap30", against30)
        slow = player["p95"] / P95_FRAME_MS
        row("1 whole frame p95 / 25 fps cap's frame (%.0f ms)" % P95_FRAME_MS, "%.2f" % slow, "p95", slow)
    if left_out:
        row("2 landscape alone: sky objects left out (landscape.txt)", left_out[-1])
    if landscape:
        row("2 landscape alone, player: frame time mean / median / p95",
            "%s / %s / %s" % (ms(landscape["mean"]), ms(landscape["median"]), ms(landscape["p95"])))
        row("2 landscape, player: frames per second, CPU time per frame",
            "%.1f, %s" % (1000.0 / landscape["mean"], ms(landscape["cpu"])))
    if bare:
        row("2 landscape, bare Direct3D 9: frame time mean / median / p95",
            "%s / %s / %s" % (ms(bare["mean"]), ms(bare["median"]), ms(bare["p95"])))
        row("2 landscape, bare: frames per second, CPU time per frame",
            "%.1f, %s" % (1000.0 / bare["mean"], ms(bare["cpu"])))
        if meshes:
            row("2 landscape, bare: meshes, triangles drawn per frame", "%s, %s" % meshes[-1])
    if landscape and bare:
        overhead = landscape["mean"] / bare["mean"]
        row("2 engine overhead (landscape: player / bare, mean frame time)", "%.2f" % overhead, "overhead", overhead)
        row("2 engine overhead (median frame time)", "%.2f" % (landscape["median"] / bare["median"]))
        row("2 engine overhead (CPU time per frame)", "%.2f" % (landscape["cpu"] / bare["cpu"] if bare["cpu"] else 0.0))
    if player:
        requested = player["passed"] + player["filtered"]
        share = 100.0 * player["passed"] / requested if requested else 0.0
        row("3 state calls per frame: passed / filtered", "%.1f / %.1f" % (player["passed"], player["filtered"]))
        row("3 state-cache pass-through (passed / requested)", "%.1f %%" % share, "pass-through", share)
        row("3 draw calls per frame: whole frame / landscape alone / bare",
            "%.1f / %s / %s" % (player["draws"], "%.1f" % landscape["draws"] if landscape else "-",
                                "%.1f" % bare["draws"] if bare else "-"))
    if parse:
        pack, size, items, storage, raw, read_alone = parse[-1]
        ratio = float(raw) / float(storage) if float(storage) > 0 else 0.0
        row("4 largest pack", "%s, %.1f MB, %s items" % (pack, int(size) / 1e6, items))
        row("4 ParseScenePack (storage stream) / protobuf from memory", "%.1f ms / %.1f ms" % (float(storage), float(raw)))
        row("4 parse speed against the raw parse (raw / storage time)", "%.2f" % ratio, "parse", ratio)
        row("4 of which the storage's reading alone", "%.1f ms" % float(read_alone))
    if first:
        seconds = float(first[-1])
        row("4 loading: process start to first frame", "%.2f s" % seconds, "loading", seconds)
    if fps and paced.get("cpu") is not None and paced.get("wall") and player:
        rate = float(fps[-1])
        use = paced["cpu"] / paced["wall"]
        paced_cap = paced.get("cap", cap)
        given = " given" if "cap" in paced else ""
        row("5 paced: frames per second%s" % (" (cap %.0f%s)" % (paced_cap, given) if paced_cap else ""), "%.1f" % rate)
        if paced_cap:
            row("5 paced: frames per second / cap", "%.3f" % (rate / paced_cap), "paced-rate", rate / paced_cap)
        if paced_work and paced_cap:
            row("5 paced: drawn and presented per frame / the cap's frame",
                "%.2f" % (float(paced_work[-1]) / (1000.0 / paced_cap)))
        # The same views unpaced: what the frames cost there and how many of
        # them the cores allow, so that the limiter is judged aside from
        # whether the views' frames fit the cap.
        free_rate = float(unpaced_fps[-1][1]) if unpaced_fps else 0.0
        free_cpu = unpaced["cpu"] / unpaced["wall"] / free_rate if free_rate and unpaced.get("wall") else None
        if free_cpu is not None:
            row("5 unpaced, the same views: frames per second, CPU time per frame",
                "%.1f, %s" % (free_rate, ms(1000.0 * free_cpu)))
            allowed = min(paced_cap, free_rate) if paced_cap else free_rate
            row("5 paced / what the same views allow (the cap or the unpaced rate)", "%.3f" % (rate / allowed),
                "paced-fit", rate / allowed)
        expected = (free_cpu if free_cpu is not None else player["cpu"] / 1000.0) * rate
        ratio = use / expected if expected > 0 else 0.0
        row("5 paced: CPU use (cores)", "%.3f" % use)
        row("5 unpaced CPU per frame (%s) x paced frame rate" %
            ("the same views" if free_cpu is not None else "the test run"), "%.3f" % expected)
        row("5 paced CPU use / expected (no busy wait)", "%.2f" % ratio, "paced", ratio)
        row("5 paced CPU use / the test run's CPU per frame x paced rate",
            "%.2f" % (use / (player["cpu"] / 1000.0 * rate) if player["cpu"] and rate else 0.0))

    widths = [max(len(r[i]) for r in rows + [("figure", "value", "target")]) for i in range(3)]
    line = "| %s | %s | %s |"
    print(line % tuple(h.ljust(w) for h, w in zip(("figure", "value", "target"), widths)))
    print("|%s|%s|%s|" % tuple("-" * (w + 2) for w in widths))
    for r in rows:
        print(line % tuple(c.ljust(w) for c, w in zip(r, widths)))
    if missing:
        print("benchmark: missing figures: %s" % ", ".join(missing), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
