#!/usr/bin/python3
"""What the trace costs: the round-trip and eight-camera benchmarks of the
32-bit Release build, side by side in one run, for the library as it was
before the trace (a git revision, main by default), with the trace off, and
with the trace on.

    scripts/trace-cost.py [--base REV] [--rounds N]

The three builds run in turns, round after round, so that all see the same
machine.  Printed: the median of each figure per build, its ratio to the
baseline build, and, with the trace on, what the trace adds per round trip
and per frame and, divided by the trace lines a frame writes, per line
(one line per camera-library call, callback entry or return, completion or
export call or return).  The baseline is built from `git archive REV` in
build/trace-cost-base/; the current tree in build/linux32-release/.
"""

import argparse
import os
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRESET = "linux32-release"
PROGRAMS = ("roundtrip", "live8")
FIGURES = (
    ("roundtrip_1x1", "us per round trip, 1x1"),
    ("roundtrip_1920x1200", "us per round trip, 1920x1200"),
    ("live8_cpu_per_frame", "CPU us per frame, eight cameras"),
    ("live8_fps_total", "frames/s, eight cameras"),
)
MIN_TIME_S = "0.3"


def build(source, label):
    print("trace-cost: building %s (%s)" % (label, PRESET), file=sys.stderr)
    for command in (["cmake", "--preset", PRESET], ["cmake", "--build", "--preset", PRESET, "--target"]
                    + ["fennick_bench_%s" % p for p in PROGRAMS]):
        subprocess.run(command, cwd=source, check=True, stdout=subprocess.DEVNULL)
    return os.path.join(source, "build", PRESET, "bin")


def run(bin_dir, trace):
    """The figures of one run of both programs, with the trace at `trace` or off."""
    env = dict(os.environ)
    env.pop("FENNICK_TRACE", None)
    env.pop("FENNICK_LOG", None)
    if trace:
        env["FENNICK_TRACE"] = trace
    figures = {}
    for program in PROGRAMS:
        out = subprocess.run([os.path.join(bin_dir, "fennick_bench_%s" % program),
                              "--benchmark_min_time=%s" % MIN_TIME_S], env=env, check=True,
                             capture_output=True, text=True).stdout
        for line in out.splitlines():
            words = line.split()
            if len(words) >= 3 and words[0] == "figure":
                figures[words[1]] = float(words[2])
    return figures


def lines_per_frame(trace):
    """Trace lines per landed frame in what is left of a trace file."""
    lines = frames = 0
    with open(trace) as handle:
        for line in handle:
            if line.startswith("#"):
                continue
            lines += 1
            frames += " frame-out " in line
    return lines / frames if frames else 0.0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--base", default="main", help="revision before the trace (default main)")
    parser.add_argument("--rounds", type=int, default=3, help="rounds of the three builds (default 3)")
    options = parser.parse_args(argv)

    base_source = os.path.join(ROOT, "build", "trace-cost-base")
    os.makedirs(base_source, exist_ok=True)
    archive = subprocess.run(["git", "archive", options.base], cwd=ROOT, check=True, capture_output=True).stdout
    subprocess.run(["tar", "-x", "-C", base_source], input=archive, check=True)
    base_bin = build(base_source, "the baseline " + options.base)
    bin_dir = build(ROOT, "the current tree")

    results = {"base": [], "off": [], "on": []}
    per_line = {"roundtrip": [], "live8": []}
    with tempfile.TemporaryDirectory() as scratch:
        for number in range(options.rounds):
            print("trace-cost: round %d of %d" % (number + 1, options.rounds), file=sys.stderr)
            results["base"].append(run(base_bin, None))
            results["off"].append(run(bin_dir, None))
            trace = os.path.join(scratch, "round%d.trace" % number)
            results["on"].append(run(bin_dir, trace))
            per_line["live8"].append(lines_per_frame(trace))

    def median(build_name, figure):
        values = [r[figure] for r in results[build_name] if figure in r]
        return statistics.median(values) if values else float("nan")

    print("Trace cost, %s, %d rounds (median); ratio = figure / baseline %s" % (PRESET, options.rounds,
                                                                             options.base))
    print("  %-34s %12s %12s %7s %12s %7s" % ("figure", "baseline", "trace off", "ratio", "trace on", "ratio"))
    for figure, title in FIGURES:
        base, off, on = median("base", figure), median("off", figure), median("on", figure)
        print("  %-34s %12.2f %12.2f %7.3f %12.2f %7.3f" % (title, base, off, off / base, on, on / base))
    lines = statistics.median(per_line["live8"])
    print()
    for figure, title in FIGURES[:3]:
        added = median("on", figure) - median("off", figure)
        print("  trace on adds %8.2f us %s" % (added, title.replace("us ", "", 1)))
    added_cpu = median("on", "live8_cpu_per_frame") - median("off", "live8_cpu_per_frame")
    print("  trace lines per frame (eight cameras): %.1f, so about %.2f us of CPU per line" %
          (lines, added_cpu / lines if lines else float("nan")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
