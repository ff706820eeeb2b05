"""scripts/trace-report.py on a recorded trace, a trace cut short and a
file that is not a trace.

    python3 trace_report_test.py SCRIPT RECORDED_TRACE WORK_FOLDER

The recorded trace is the trace test's scenario on the simulator: set-up of
two cameras, a frame on each, a frame whose CorXferStart failed (status
0x80000019, completed by force), a short live run on slot 0, teardown.
"""

import os
import subprocess
import sys
import unittest

SCRIPT, RECORDED, WORK = sys.argv[1:4]
PNG_MAGIC = b"\x89PNG\r\n\x1a\n"


def run(*args):
    result = subprocess.run([sys.executable, SCRIPT] + list(args), capture_output=True, text=True)
    return result.returncode, result.stdout, result.stderr


def row(text, title, first):
    """The words of the row of table `title` that begins with `first`."""
    section = text.split(title + "\n", 1)[1].split("\n\n", 1)[0]
    for line in section.splitlines()[1:]:
        words = line.split()
        if words and words[0] == first:
            return words
    raise AssertionError("no row %r in %r:\n%s" % (first, title, section))


class RecordedTrace(unittest.TestCase):
    def test_tables_and_timeline(self):
        png = os.path.join(WORK, "recorded.png")
        if os.path.exists(png):
            os.remove(png)
        code, out, err = run(RECORDED, "--png", png)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "")
        # slot, single starts, live starts, landed, forced, failed calls
        self.assertEqual(row(out, "Cameras (slots)", "0")[:6], ["0", "1", "1", "10", "1", "1"])
        self.assertEqual(row(out, "Cameras (slots)", "1")[:6], ["1", "1", "0", "1", "0", "0"])
        start = row(out, "Camera-library calls", "CorXferStart")
        self.assertEqual(start[1:4], ["4", "0x80000019", "x1"])
        self.assertEqual(row(out, "Camera-library calls", "CorAcqDeviceSetFeatureValueByName")[2], "-")
        self.assertEqual(row(out, "Exports", "ztGenieLiveAcquire")[1], "2")
        self.assertIn("Failed calls (1)", out)
        failed = [line for line in out.splitlines() if line.startswith("  > ")]
        self.assertEqual(len(failed), 1)
        self.assertIn("call CorXferStart", failed[0])
        self.assertIn("status=0x80000019", failed[0])
        # The neighbours: the wait before it, the status text after it.
        section = out.split("Failed calls (1)", 1)[1]
        self.assertIn("call CorXferWait", section)
        self.assertIn("call CorManGetStatusTextEx of=0x80000019", section)
        with open(png, "rb") as handle:
            data = handle.read()
        self.assertTrue(data.startswith(PNG_MAGIC))
        self.assertGreater(len(data), 10000)


class DamagedFiles(unittest.TestCase):
    def test_cut_short_is_reported_and_the_rest_read(self):
        with open(RECORDED, "rb") as handle:
            data = handle.read()
        cut = os.path.join(WORK, "cut.trace")
        # Cut in the middle of the line after the live start's export-in.
        end = data.index(b"\n", data.index(b"export-in ztGenieLiveAcquire")) + 10
        with open(cut, "wb") as handle:
            handle.write(data[:end])
        code, out, err = run(cut)
        self.assertEqual(code, 0, err)
        self.assertIn("is cut short", err)
        unreturned = out.split("Exports that had not returned when the trace ends (1):\n", 1)[1]
        self.assertIn("export-in ztGenieLiveAcquire", unreturned.splitlines()[0])
        # What came before the cut is all there: the forced completion.
        self.assertEqual(row(out, "Cameras (slots)", "0")[4], "1")

    def test_not_a_trace(self):
        other = os.path.join(WORK, "not-a-trace.txt")
        with open(other, "w") as handle:
            handle.write("Set up 4 cameras, ordered by MAC address:\n")
        code, out, err = run(other)
        self.assertEqual(code, 2)
        self.assertEqual(out, "")
        self.assertIn("is not a Fennick trace", err)

    def test_missing_file(self):
        code, _, err = run(os.path.join(WORK, "no-such.trace"))
        self.assertEqual(code, 2)
        self.assertIn("cannot be read", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
