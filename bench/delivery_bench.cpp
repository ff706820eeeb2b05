/* Benchmark 2: frame delivery into host memory.
 *
 * _FrameCallback is called directly, with a slot entry made for it, to copy
 * a frame of 640x480, 1920x1200 and 4096x3000 one-byte pixels from a
 * simulated frame buffer into a host image: contiguous (one read of the
 * whole frame) and strided (a pitch wider than the row, one read per row).
 * No acquisition is pending, so the callback copies and sets the done
 * event, which is the whole of a live frame after the first.
 *
 * The baseline is memcpy of the same bytes, straight from the simulated
 * buffer's own memory, into the same host image in the same pattern: one
 * call, or one call per row.  Copying from the very same memory matters: two
 * buffers of the same size can differ by a tenth in copy speed, by where
 * their pages happen to lie.  A third way splits the cost: the same camera
 * library reads the callback makes, made directly, show how much of any gap
 * to memcpy is the camera library's own cost per call.
 *
 * The three are timed in turns within one run, each iteration copying the
 * frame once each way in a rotating order, so that all three see the same
 * machine: on a shared machine the speed of a large copy drifts by a fifth
 * from one second to the next, far more than the differences measured here.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <chrono>

#include "acquire.h"
#include "bench_host.h"
#include "bench_report.h"
#include "corapi.h"
#include "corsim.h"
#include "genie.h"

namespace {

/* Extra bytes of a strided image's row: the host image is wider than the
 * frame.  A multiple of the cache line, as the row lengths are, so that
 * both layouts start every row on the same alignment. */
constexpr int32_t kiStrideExtraBytes = 256;
constexpr int32_t kiSystemServerIndex = 0;
constexpr double kdGigaPerUnit = 1e-9;
constexpr double kdSecondsPerNs = 1e-9;
constexpr uint32_t kulEventCount = 0; /* the callback does not look at it */
constexpr uint32_t kulFirstPixel = 0;
constexpr uint32_t kulNoOffset = 0;

struct tFrameSize {
  int32_t iWidth;
  int32_t iHeight;
};

constexpr tFrameSize katSizes[] = {{640, 480}, {1920, 1200}, {4096, 3000}};
constexpr uint32_t kulSizes = sizeof(katSizes) / sizeof(katSizes[0]);
constexpr uint32_t kulLayouts = 2; /* contiguous, strided */

/* The ways a frame is copied, each with its counter. */
enum eCopyWay : uint32_t { kWayLibrary, kWayReads, kWayMemcpy, kWayCount };
constexpr const char *kaszWayCounter[kWayCount] = {"library_bytes_per_second", "reads_bytes_per_second",
                                                   "memcpy_bytes_per_second"};

/* One size and layout: the slot entry the callback is given, the host
 * object it copies into, and the buffer's memory for the baseline. */
struct tCopyCase {
  tFrameSize tSize;
  bool bStrided;
  tGenie tRecord;
  tGenieAcqEntry tEntry;
  tBenchHost tHost;
  const uint8_t *pbSource;
};

tCopyCase s_atCases[kulSizes * kulLayouts];
CORHANDLE s_ahBuffers[kulSizes];

size_t FrameBytes(const tCopyCase &tCase) {
  return static_cast<size_t>(tCase.tSize.iWidth) * static_cast<size_t>(tCase.tSize.iHeight);
}

/* The camera library's reads alone, as the callback makes them.  False
 * when one failed. */
bool CopyByReads(tCopyCase *ptCase) {
  const uint32_t ulRowBytes = static_cast<uint32_t>(ptCase->tSize.iWidth);
  const uint32_t ulRows = static_cast<uint32_t>(ptCase->tSize.iHeight);
  const CORHANDLE hBuffer = ptCase->tEntry.Buffer();
  uint8_t *pbDest = ptCase->tHost.abPixels.data();
  if (!ptCase->bStrided) {
    return CorBufferRead(hBuffer, kulNoOffset, kulNoOffset, pbDest, ulRowBytes * ulRows) == 0;
  }
  const size_t ulPitch = static_cast<size_t>(ptCase->tHost.tImage.iPitch);
  uint32_t ulCount = 0;
  bool bOk = true;
  for (uint32_t r = 0; r < ulRows; ++r) {
    bOk &= CorBufferReadLine(hBuffer, kulFirstPixel, r, ulRowBytes - 1, r, &ulCount, pbDest + r * ulPitch,
                             ulRowBytes) == 0;
  }
  return bOk;
}

void CopyByMemcpy(tCopyCase *ptCase) {
  uint8_t *pbDest = ptCase->tHost.abPixels.data();
  if (!ptCase->bStrided) {
    memcpy(pbDest, ptCase->pbSource, FrameBytes(*ptCase));
    return;
  }
  const size_t ulRowBytes = static_cast<size_t>(ptCase->tSize.iWidth);
  const size_t ulPitch = static_cast<size_t>(ptCase->tHost.tImage.iPitch);
  const size_t ulRows = static_cast<size_t>(ptCase->tSize.iHeight);
  for (size_t r = 0; r < ulRows; ++r) memcpy(pbDest + r * ulPitch, ptCase->pbSource + r * ulRowBytes, ulRowBytes);
}

/* Copies the frame one way and returns the nanoseconds it took; a failed
 * read counts into *pbFailed. */
double TimeCopy(tCopyCase *ptCase, eCopyWay eWay, bool *pbFailed) {
  const auto tStart = std::chrono::steady_clock::now();
  switch (eWay) {
    case kWayLibrary:
      _FrameCallback(&ptCase->tEntry, COR_XFER_EVENT_END_OF_FRAME, kulEventCount);
      break;
    case kWayReads:
      *pbFailed |= !CopyByReads(ptCase);
      break;
    default:
      CopyByMemcpy(ptCase);
      break;
  }
  benchmark::ClobberMemory();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - tStart).count();
}

void CopyInTurns(benchmark::State &tState, tCopyCase *ptCase) {
  double adNs[kWayCount] = {};
  bool bFailed = false;
  uint32_t ulFirst = 0;
  for (auto _ : tState) {
    // Each way goes first, second and third equally often, so that none is
    // favoured by the caches the one before it left.
    for (uint32_t w = 0; w < kWayCount; ++w) {
      const eCopyWay eWay = static_cast<eCopyWay>((ulFirst + w) % kWayCount);
      adNs[eWay] += TimeCopy(ptCase, eWay, &bFailed);
    }
    ulFirst = (ulFirst + 1) % kWayCount;
  }
  if (bFailed || ptCase->tRecord.lError != 0) {
    tState.SkipWithError("a buffer read failed");
    return;
  }
  const double dBytes = static_cast<double>(tState.iterations()) * static_cast<double>(FrameBytes(*ptCase));
  for (uint32_t w = 0; w < kWayCount; ++w) tState.counters[kaszWayCounter[w]] = dBytes / (adNs[w] * kdSecondsPerNs);
}

/* Makes the simulated buffers, one per size, and the cases around them. */
bool PrepareCases(void) {
  if (!BenchUseCameras(0, nullptr, nullptr) || CorManOpen() != 0) return false;
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hSystem = 0;
  if (CorManGetServerByIndex(kiSystemServerIndex, szName, &hSystem) != 0) return false;
  for (uint32_t s = 0; s < kulSizes; ++s) {
    const uint32_t ulWidth = static_cast<uint32_t>(katSizes[s].iWidth);
    const uint32_t ulHeight = static_cast<uint32_t>(katSizes[s].iHeight);
    if (CorBufferNew(hSystem, ulWidth, ulHeight, CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &s_ahBuffers[s]) !=
        0) {
      return false;
    }
    uint32_t ulBufferBytes = 0;
    const uint8_t *pbBufferBytes = CorSimBufferBytes(s_ahBuffers[s], &ulBufferBytes);
    if (pbBufferBytes == nullptr || ulBufferBytes != ulWidth * ulHeight) return false;
    for (uint32_t l = 0; l < kulLayouts; ++l) {
      tCopyCase *ptCase = &s_atCases[s * kulLayouts + l];
      ptCase->tSize = katSizes[s];
      ptCase->bStrided = l != 0;
      const int32_t iPitch = ptCase->tSize.iWidth + (ptCase->bStrided ? kiStrideExtraBytes : 0);
      BenchHostInit(&ptCase->tHost, 0, ptCase->tSize.iWidth, ptCase->tSize.iHeight, iPitch);
      ptCase->pbSource = pbBufferBytes;
      memset(&ptCase->tRecord, 0, sizeof(ptCase->tRecord));
      // The slot as set-up and a start leave it: bound to the record and
      // the buffer, with the host's object attached and nothing pending.
      tGenieAcqEntry *ptEntry = &ptCase->tEntry;
      ptEntry->ResetForSetup(&ptCase->tRecord);
      ptEntry->BindBuffer(s_ahBuffers[s]);
      if (!ptEntry->NewDoneEvent("delivery_bench")) return false;
      tFrameStart tStart(ptEntry);
      if (!tStart.Held()) return false;
      tStart.AttachFrameObject(&ptCase->tHost.tObj);
    }
  }
  return true;
}

/* Names of the runs and figures, made once for every case. */
constexpr size_t kulNameSize = 64;
char s_aszRun[kulSizes * kulLayouts][kulNameSize];
char s_aszFigure[kulSizes * kulLayouts][kulNameSize];
char s_aszReadsFigure[kulSizes * kulLayouts][kulNameSize];

tBenchFigure CopyFigure(const char *szName, const char *szRun, eCopyWay eBaseline, bool bInResults,
                         const char *szWhat) {
  return tBenchFigure{
      szName, szRun, szRun,      kBenchCounter, kaszWayCounter[kWayLibrary], kaszWayCounter[eBaseline], kdGigaPerUnit,
      "GB/s", true,  bInResults, szWhat};
}

}  // namespace

int main(int argc, char **argv) {
  if (!PrepareCases()) {
    fprintf(stderr, "the simulated frame buffers could not be made\n");
    return 1;
  }
  tBenchFigure atFigures[2 * kulSizes * kulLayouts];
  uint32_t ulFigures = 0;
  // The figures against memcpy come first, every contiguous size, then every
  // strided one, as the results file lists them; then the same cases against
  // the camera library's reads alone.
  for (uint32_t l = 0; l < kulLayouts; ++l) {
    for (uint32_t s = 0; s < kulSizes; ++s) {
      const uint32_t c = s * kulLayouts + l;
      tCopyCase *ptCase = &s_atCases[c];
      const char *szLayout = ptCase->bStrided ? "strided" : "contiguous";
      snprintf(s_aszRun[c], kulNameSize, "copy/%s/%dx%d", szLayout, ptCase->tSize.iWidth, ptCase->tSize.iHeight);
      snprintf(s_aszFigure[c], kulNameSize, "copy_%s_%dx%d", szLayout, ptCase->tSize.iWidth, ptCase->tSize.iHeight);
      snprintf(s_aszReadsFigure[c], kulNameSize, "copy_%s_%dx%d_vs_reads", szLayout, ptCase->tSize.iWidth,
               ptCase->tSize.iHeight);
      benchmark::RegisterBenchmark(s_aszRun[c], CopyInTurns, ptCase);
      atFigures[ulFigures++] = CopyFigure(s_aszFigure[c], s_aszRun[c], kWayMemcpy, true,
                                           ptCase->bStrided ? "_FrameCallback, one read per row, vs memcpy per row"
                                                            : "_FrameCallback, one read, vs one memcpy");
    }
  }
  for (uint32_t l = 0; l < kulLayouts; ++l) {
    for (uint32_t s = 0; s < kulSizes; ++s) {
      const uint32_t c = s * kulLayouts + l;
      atFigures[ulFigures++] = CopyFigure(s_aszReadsFigure[c], s_aszRun[c], kWayReads, false,
                                           "_FrameCallback vs the same camera-library reads made directly");
    }
  }
  const int iExit = BenchMain(argc, argv, atFigures, ulFigures);
  for (tCopyCase &tCase : s_atCases) tCase.tEntry.CloseDoneEvent();
  CorSimReset();
  return iExit;
}
