#!/usr/bin/env python3
"""Writes the fuzz target's seed corpus (tests/fuzz/corpus/): a few inputs
that each decode into a meaningful run of export calls, so that the fuzzer
starts from set-up, single frames, triggers, live acquisition, the camera
order and injected failures instead of discovering them byte by byte.

The target reads its input through libFuzzer's FuzzedDataProvider, which
takes integers from the end of the input (the last byte first, one byte for
a range below 256) and raw bytes from the front.  Seed lays its values out
that way.  Run it again after changing the decoder in genie_fuzz.cpp, and
keep the two in step: the command numbers and the order of values below are
the decoder's.

Usage: tests/fuzz/make_corpus.py [output folder]
"""
import os
import sys

# Commands, in the order of eCommand in genie_fuzz.cpp.
(SETUP, TEARDOWN, ACQUIRE, WAIT, STATUS, LIVE_START, LIVE_STOP, TRIGGER, LAND,
 ORDER, FAIL, SET_VALUE, SET_POINTER, SET_IMAGE, SET_MAP) = range(15)
COMMANDS = 15
OBJECTS = 4
MAX_CAMERAS = 4
# Operation names, in the order of kaszOps in genie_fuzz.cpp.
OPS = ["CorManOpen", "CorManGetServerCount", "CorManGetServerByIndex", "CorManGetServerByName",
       "CorManGetStatusTextEx", "CorAcqDeviceGetHandleReadOnly", "CorAcqDeviceGetHandle",
       "CorAcqDeviceRelease", "CorAcqDeviceLoadFeatures", "CorAcqDeviceGetFeatureValueByName",
       "CorAcqDeviceSetFeatureValueByName", "CorFeatureNew", "CorFeatureFree", "CorBufferNew",
       "CorBufferFree", "CorBufferRead", "CorBufferReadLine", "CorXferNew", "CorXferRegisterCallback",
       "CorXferSetPrm", "CorXferConnect", "CorXferDisconnect", "CorXferFree", "CorXferStop",
       "CorXferStart", "CorXferWait"]
TIMEOUTS = 4  # entries of kadTimeouts


class Seed:
    """Values in the order the decoder consumes them."""

    def __init__(self):
        self.tail = []  # bytes taken from the end, first one taken first

    def small(self, value, low, high):
        """ConsumeIntegralInRange over a range below 256: one byte."""
        assert low <= value <= high and high - low < 256
        self.tail.append(value - low)

    def u32(self, value):
        """ConsumeIntegral<uint32_t> (and int32_t, and probabilities): four
        bytes, the first one taken the most significant."""
        value &= 0xFFFFFFFF
        for shift in (24, 16, 8, 0):
            self.tail.append((value >> shift) & 0xFF)

    def i32(self, value):
        """ConsumeIntegral<int32_t>: the range starts at INT32_MIN, which the
        provider adds to the four bytes it takes."""
        self.u32(value + 0x80000000)

    def likely(self):
        """A ConsumeProbability near 1: the common case of the decoder."""
        self.u32(0xFFFFFFFF)

    def flag(self, on):
        self.tail.append(1 if on else 0)

    def command(self, command, obj=0):
        self.small(command, 0, COMMANDS - 1)
        self.small(obj, 0, OBJECTS - 1)
        self.likely()  # the object is not null
        self.likely()  # the status word is not null

    def data(self):
        return bytes(reversed(self.tail))


def prologue(cameras, host_cams):
    """Cameras of the given (width, height) and four objects for host_cams."""
    seed = Seed()
    seed.small(len(cameras), 0, MAX_CAMERAS)
    for index, (width, height) in enumerate(cameras):
        seed.small(width, 1, 32)
        seed.small(height, 1, 16)
        seed.likely()  # the device opens
        seed.small(9 - index, 0, 9)  # MAC digits descending: set-up reorders the slots
    seed.likely()  # a completion function
    for host_cam in host_cams:
        seed.small(host_cam, -1, MAX_CAMERAS)
        seed.small(1, 0, TIMEOUTS - 1)
        seed.i32(30)  # live rate cap, hertz
    return seed


def single_frames():
    seed = prologue([(16, 8), (32, 4)], [0, 1, 0, 4])
    seed.command(SETUP); seed.flag(True)
    seed.command(ACQUIRE, 0); seed.flag(False)
    seed.command(STATUS, 2); seed.flag(True)
    seed.command(LAND); seed.small(1, 0, MAX_CAMERAS)
    seed.command(WAIT, 0)
    seed.command(SET_IMAGE, 1)
    for value, low, high in ((12, -4, 40), (6, -4, 24), (-20, -48, 48), (8, -8, 40)):
        seed.small(value, low, high)
    seed.command(ACQUIRE, 1); seed.flag(False)
    seed.command(LAND); seed.small(0, 0, MAX_CAMERAS)
    seed.command(ACQUIRE, 3); seed.flag(True)  # host camera 4: no slot
    seed.command(TEARDOWN)
    return seed.data()


def trigger():
    seed = prologue([(16, 8)], [0, 0, 0, 0])
    seed.command(SETUP); seed.flag(True)
    seed.command(SET_VALUE, 0); seed.small(2, 0, 7); seed.i32(1)  # bTrigger 1
    seed.command(ACQUIRE, 0); seed.flag(False)
    seed.command(TRIGGER, 1)
    seed.command(WAIT, 0)
    seed.command(ACQUIRE, 0); seed.flag(True)  # waits for a trigger that never comes
    return seed.data()


def live():
    seed = prologue([(16, 8), (16, 8)], [0, 0, 1, 0])
    seed.command(SETUP); seed.flag(True)
    seed.command(LIVE_START, 0)
    seed.command(LAND); seed.small(1, 0, MAX_CAMERAS)
    seed.command(LAND); seed.small(1, 0, MAX_CAMERAS)
    seed.command(STATUS, 0); seed.flag(True)
    seed.command(ACQUIRE, 1); seed.flag(False)  # on the live camera: stops it first
    seed.command(LIVE_START, 2)
    seed.command(LIVE_STOP, 2)
    return seed.data()


def order():
    seed = prologue([(16, 8), (8, 8), (16, 4)], [0, 1, 2, 0])
    seed.command(SETUP); seed.flag(True)
    seed.command(ACQUIRE, 1); seed.flag(False)
    seed.command(ORDER); seed.flag(False)
    for slot, use in ((2, 1), (1, 0), (0, 1), (-1, 0), (-1, 0), (-1, 0), (-1, 0), (-1, 0)):
        seed.small(slot, -1, 8); seed.flag(use)
    seed.command(ACQUIRE, 0); seed.flag(False)
    seed.command(SET_VALUE, 0); seed.small(7, 0, 7); seed.flag(False); seed.i32(0)  # the host gives it up
    seed.command(ORDER); seed.flag(False)
    for slot in range(8):
        seed.small(slot if slot < 3 else -1, -1, 8); seed.flag(slot < 3)
    seed.command(TEARDOWN)
    seed.command(ORDER); seed.flag(False)  # opens slots again on the torn-down record
    for slot in range(8):
        seed.small(slot if slot < 3 else -1, -1, 8); seed.flag(slot < 3)
    return seed.data()


def faults():
    seed = prologue([(16, 8), (16, 8)], [0, 1, 0, 1])
    seed.command(FAIL); seed.small(OPS.index("CorBufferNew"), 0, len(OPS) - 1); seed.flag(False)
    seed.small(2, 1, 16)
    seed.command(SETUP); seed.flag(True)
    seed.command(SETUP); seed.flag(True)
    seed.command(FAIL); seed.small(OPS.index("CorXferWait"), 0, len(OPS) - 1); seed.flag(True)
    seed.small(2, 1, 16)
    seed.command(ACQUIRE, 0); seed.flag(True)
    seed.command(FAIL); seed.small(OPS.index("CorXferStart"), 0, len(OPS) - 1); seed.flag(False)
    seed.small(1, 1, 16)
    seed.command(ACQUIRE, 1); seed.flag(False)
    seed.command(FAIL); seed.small(OPS.index("CorXferFree"), 0, len(OPS) - 1); seed.flag(False)
    seed.small(1, 1, 16)
    seed.command(TEARDOWN)
    return seed.data()


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, make in (("single_frames", single_frames), ("trigger", trigger), ("live", live),
                       ("order", order), ("faults", faults)):
        with open(os.path.join(folder, name), "wb") as out:
            out.write(make())


if __name__ == "__main__":
    main()
