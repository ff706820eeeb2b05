#!/usr/bin/python3
"""Turns a Fennick trace into tables and, with --png, a timeline picture.

    scripts/trace-report.py TRACE [TRACE ...] [--png FILE] [--long-ms MS]

TRACE is the file the trace setting named (fennick.cfg's "trace", or
FENNICK_TRACE); give its rotated older part first when there is one
(trace.log.1 trace.log).  The report prints:

  - per camera-library operation, per export and for the two callbacks: the
    count, the failures by status and the latency percentiles;
  - per camera (slot): the frames started, landed and completed without a
    frame (forced), and the gaps between landed frames;
  - every failed call with the lines around it;

and the PNG has one row per camera and one for the host's threads, with
starts, frames, forced completions, failures and calls longer than
--long-ms (100 ms by default) marked on a common time axis.

The line format is defined in the library's core/trace.h and described in
the host guide.  Needs Python 3 and, for --png, matplotlib (Debian's
python3-matplotlib).
"""

import argparse
import collections
import sys

HEADER_PREFIX = "# fennick-trace "
FORMAT_VERSION = "1"
NAMED_KINDS = ("call", "export-in", "export-out")
KNOWN_KINDS = NAMED_KINDS + ("frame-in", "frame-out", "host")
NEIGHBOURS = 2            # lines shown before and after a failed call
PERCENTILES = (50, 90, 99)
US_PER_MS = 1000.0
NO_SLOT = -1


class TraceError(Exception):
    """A file that cannot be read as a trace."""


class Record:
    """One line of a trace after its first."""

    __slots__ = ("us", "tid", "kind", "name", "args", "line", "where")

    def __init__(self, us, tid, kind, name, args, line, where):
        self.us = us          # start of the event, microseconds since the trace opened
        self.tid = tid        # thread id
        self.kind = kind      # "call", "frame-in", ...
        self.name = name      # operation or export, "" for the other kinds
        self.args = args      # key -> value text
        self.line = line      # the line as written
        self.where = where    # "file:line"

    def status(self):
        return int(self.args.get("status", "0"), 16)

    def duration_us(self):
        return int(self.args.get("us", "0"))


def parse_line(text, where):
    words = text.split(" ")
    if len(words) < 3:
        raise ValueError("too few fields")
    us, tid, kind = int(words[0]), int(words[1]), words[2]
    rest = words[3:]
    name = ""
    if kind in NAMED_KINDS:
        if not rest:
            raise ValueError("no name")
        name, rest = rest[0], rest[1:]
    args = {}
    for pair in rest:
        key, sep, value = pair.partition("=")
        if not sep:
            raise ValueError("no key=value in %r" % pair)
        args[key] = value
    return Record(us, tid, kind, name, args, text, where)


def read_trace(path, warnings):
    """The records of one trace file; warns of a file cut short."""
    try:
        with open(path, "rb") as handle:
            data = handle.read()
    except OSError as error:
        raise TraceError("%s cannot be read: %s" % (path, error.strerror))
    try:
        text = data.decode("ascii")
    except UnicodeDecodeError:
        raise TraceError("%s is not a Fennick trace: it holds bytes a trace never has" % path)
    if not text.startswith(HEADER_PREFIX):
        raise TraceError("%s is not a Fennick trace: its first line does not begin with %r"
                         % (path, HEADER_PREFIX.strip()))
    lines = text.split("\n")
    header = lines[0].split(" ")
    if len(header) < 3 or header[2] != FORMAT_VERSION:
        raise TraceError("%s is a Fennick trace of format %s; this report reads format %s"
                         % (path, header[2] if len(header) > 2 else "?", FORMAT_VERSION))
    cut_short = not text.endswith("\n")
    if cut_short:
        warnings.append("%s is cut short: its last line (line %d) ends without a line end and is left out"
                        % (path, len(lines)))
        lines = lines[:-1]
    elif lines and lines[-1] == "":
        lines = lines[:-1]
    records = []
    bad = 0
    for number, line in enumerate(lines[1:], start=2):
        where = "%s:%d" % (path, number)
        if line.startswith(HEADER_PREFIX):
            continue  # a new first line after a rotation within the file
        try:
            record = parse_line(line, where)
        except ValueError as error:
            bad += 1
            if bad <= 3:
                warnings.append("%s is not a trace line (%s); left out" % (where, error))
            continue
        if record.kind in KNOWN_KINDS:
            records.append(record)
    if bad > 3:
        warnings.append("%s: %d lines in all are not trace lines" % (path, bad))
    return records


def percentile(sorted_values, share):
    if not sorted_values:
        return 0
    index = min(len(sorted_values) - 1, int(round(share / 100.0 * (len(sorted_values) - 1))))
    return sorted_values[index]


def table(title, header, rows):
    print(title)
    widths = [max(len(str(cell)) for cell in column) for column in zip(header, *rows)] if rows else \
        [len(cell) for cell in header]
    print("  " + "  ".join(str(cell).ljust(width) for cell, width in zip(header, widths)))
    for row in rows:
        print("  " + "  ".join(str(cell).ljust(width) for cell, width in zip(row, widths)))
    print()


class Slots:
    """Which camera slot each handle belongs to, from the set-up calls."""

    def __init__(self):
        self.of_handle = {}

    def learn(self, record):
        if record.kind != "call" or record.status() != 0:
            return
        if record.name == "CorXferRegisterCallback":
            slot = int(record.args.get("slot", NO_SLOT))
            xfer = record.args.get("xfer")
            if slot != NO_SLOT and xfer:
                self.of_handle[("xfer", xfer)] = slot
                for kind in ("device", "buffer"):
                    owner = self.of_handle.get(("new", xfer, kind))
                    if owner:
                        self.of_handle[(kind, owner)] = slot
        elif record.name == "CorXferNew":
            xfer = record.args.get("xfer")
            for kind in ("device", "buffer"):
                self.of_handle[("new", xfer, kind)] = record.args.get(kind)

    def slot(self, record):
        if "slot" in record.args:
            return int(record.args["slot"])
        for kind in ("xfer", "device", "buffer"):
            if kind in record.args:
                slot = self.of_handle.get((kind, record.args[kind]))
                if slot is not None:
                    return slot
        return NO_SLOT


def latency_rows(groups):
    rows = []
    for name in sorted(groups):
        entries = groups[name]
        durations = sorted(duration for duration, _ in entries)
        failures = collections.Counter(status for _, status in entries if status)
        failed = ", ".join("%s x%d" % (status, count) for status, count in sorted(failures.items())) or "-"
        rows.append([name, len(entries), failed]
                    + [percentile(durations, share) for share in PERCENTILES] + [durations[-1]])
    return rows


def report(records):
    slots = Slots()
    calls = collections.defaultdict(list)
    exports = collections.defaultdict(list)
    callbacks = collections.defaultdict(list)
    per_slot = collections.defaultdict(lambda: {"single": 0, "live": 0, "landed": [], "forced": 0,
                                                "failed": 0})
    export_in = {}
    for record in records:
        slots.learn(record)
        if record.kind == "call":
            status = record.status()
            calls[record.name].append((record.duration_us(), "0x%08X" % status if status else None))
            slot = slots.slot(record)
            if status and slot != NO_SLOT:
                per_slot[slot]["failed"] += 1
            if record.name == "CorXferStart" and status == 0 and slot != NO_SLOT:
                per_slot[slot]["live" if record.args.get("count") == "-1" else "single"] += 1
        elif record.kind == "export-out":
            result = record.args.get("result", "0")
            outcome = None
            if result != "0" or record.args.get("status", "0") != "0":
                outcome = "result %s status %s" % (result, record.args.get("status", "-"))
            exports[record.name].append((record.duration_us(), outcome))
            export_in.pop((record.tid, record.name), None)
        elif record.kind == "export-in":
            export_in[(record.tid, record.name)] = record
        elif record.kind == "frame-out":
            per_slot[int(record.args.get("slot", NO_SLOT))]["landed"].append(record.us)
            for key in ("copy_us", "host_us", "us"):
                callbacks["frame callback " + key].append((int(record.args.get(key, "0")), None))
        elif record.kind == "host":
            callbacks["host completion us"].append((record.duration_us(), None))
            if record.args.get("frame") == "0":
                per_slot[int(record.args.get("slot", NO_SLOT))]["forced"] += 1

    latency_header = ["operation", "count", "failures by status"] + ["p%d us" % p for p in PERCENTILES] + ["max us"]
    table("Camera-library calls", latency_header, latency_rows(calls))
    latency_header[0] = "export"
    latency_header[2] = "refusals and failures"
    table("Exports", latency_header, latency_rows(exports))
    latency_header[0] = "callback"
    latency_header[2] = "-"
    table("Callbacks", latency_header, latency_rows(callbacks))

    rows = []
    for slot in sorted(s for s in per_slot if s != NO_SLOT):
        info = per_slot[slot]
        landed = sorted(info["landed"])
        gaps = sorted((b - a) / US_PER_MS for a, b in zip(landed, landed[1:]))
        gap_text = ("%.1f / %.1f / %.1f" % (gaps[0], percentile(gaps, 50), gaps[-1])) if gaps else "-"
        rows.append([slot, info["single"], info["live"], len(landed), info["forced"], info["failed"], gap_text])
    table("Cameras (slots)", ["slot", "single starts", "live starts", "frames landed", "forced",
                              "failed calls", "gap ms min / median / max"], rows)

    failed = [i for i, record in enumerate(records) if record.kind == "call" and record.status() != 0]
    print("Failed calls (%d), each with the %d lines before and after it" % (len(failed), NEIGHBOURS))
    for index in failed:
        print("  at %s:" % records[index].where)
        for near in range(max(0, index - NEIGHBOURS), min(len(records), index + NEIGHBOURS + 1)):
            print("  %s %s" % (">" if near == index else " ", records[near].line))
    print()
    if export_in:
        print("Exports that had not returned when the trace ends (%d):" % len(export_in))
        for record in sorted(export_in.values(), key=lambda r: r.us):
            print("    " + record.line)
        print()
    return slots


def timeline(records, slots, path, long_ms):
    """One row per camera slot and one for the host's threads."""
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    used = sorted({slots.slot(r) for r in records} - {NO_SLOT})
    host_row = len(used)
    row_of = {slot: row for row, slot in enumerate(used)}
    marks = collections.defaultdict(list)  # label -> [(seconds, row)]
    long_bars = []                         # (start s, length s, row)
    export_bars = []
    for record in records:
        seconds = record.us / 1e6
        row = row_of.get(slots.slot(record), host_row)
        if record.kind == "call":
            if record.status() != 0:
                marks["failed call"].append((seconds, row))
            elif record.name == "CorXferStart":
                marks["start"].append((seconds, row))
            if record.duration_us() >= long_ms * US_PER_MS:
                long_bars.append((seconds, record.duration_us() / 1e6, row))
        elif record.kind == "frame-out":
            marks["frame landed"].append((seconds, row))
        elif record.kind == "host" and record.args.get("frame") == "0":
            marks["forced completion"].append((seconds, row))
        elif record.kind == "export-out":
            export_bars.append((seconds - record.duration_us() / 1e6, record.duration_us() / 1e6))
            if record.args.get("result", "0") != "0" or record.args.get("status", "0") != "0":
                marks["export refused or failed"].append((seconds, host_row))

    figure, axes = plt.subplots(figsize=(14, 1.2 + 0.55 * (host_row + 1)))
    for start, length in export_bars:
        axes.broken_barh([(start, max(length, 1e-4))], (host_row - 0.15, 0.3), color="#9ecae1")
    for start, length, row in long_bars:
        axes.broken_barh([(start, length)], (row - 0.35, 0.7), color="#fdae6b", alpha=0.6)
    # Starts sit above a row's frames and forced completions below them, so
    # that neither hides the other.
    styles = {"start": ("v", "#31a354", 40, -0.28), "frame landed": ("|", "#3182bd", 60, 0.0),
              "forced completion": ("x", "#e6550d", 60, 0.28), "failed call": ("X", "#de2d26", 80, 0.0),
              "export refused or failed": ("D", "#756bb1", 40, 0.28)}
    for label, (marker, colour, size, offset) in styles.items():
        points = marks.get(label, [])
        if points:
            axes.scatter([p[0] for p in points], [p[1] + offset for p in points], marker=marker, color=colour,
                         s=size, label="%s (%d)" % (label, len(points)), zorder=3)
    if long_bars:
        axes.broken_barh([], (0, 0), color="#fdae6b", label="call of %g ms or more (%d)" % (long_ms, len(long_bars)))
    if export_bars:
        axes.broken_barh([], (0, 0), color="#9ecae1", label="export running")
    axes.set_yticks(list(range(host_row + 1)))
    axes.set_yticklabels(["camera slot %d" % slot for slot in used] + ["host threads"])
    axes.set_ylim(-0.6, host_row + 0.6)
    axes.invert_yaxis()
    axes.set_xlabel("seconds since the trace opened")
    axes.set_title("Fennick trace timeline")
    axes.grid(axis="x", alpha=0.3)
    axes.legend(loc="center left", bbox_to_anchor=(1.01, 0.5), fontsize="small", frameon=False)
    figure.tight_layout()
    figure.savefig(path, dpi=110)
    plt.close(figure)


def main(argv):
    parser = argparse.ArgumentParser(description="Tables and a timeline from a Fennick trace.")
    parser.add_argument("traces", nargs="+", metavar="TRACE",
                        help="the trace file; its rotated part (.1) first when there is one")
    parser.add_argument("--png", metavar="FILE", help="write the timeline picture here")
    parser.add_argument("--long-ms", type=float, default=100.0,
                        help="calls at least this long are marked on the timeline (default 100)")
    options = parser.parse_args(argv)
    warnings = []
    records = []
    try:
        for path in options.traces:
            records.extend(read_trace(path, warnings))
    except TraceError as error:
        print("trace-report: %s" % error, file=sys.stderr)
        return 2
    for warning in warnings:
        print("trace-report: warning: %s" % warning, file=sys.stderr)
    if not records:
        print("trace-report: the trace holds no lines after its first", file=sys.stderr)
        return 1
    slots = report(records)
    if options.png:
        try:
            timeline(records, slots, options.png, options.long_ms)
        except ImportError:
            print("trace-report: --png needs matplotlib (Debian: apt-get install python3-matplotlib)",
                  file=sys.stderr)
            return 1
        print("Timeline written to %s" % options.png)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
