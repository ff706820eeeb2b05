/* Benchmark 2: frame delivery into host memory.
 *
 * _FrameCallback is called directly, with a slot entry made for it, to copy
 * a frame of 640x480, 1920x1200 and 4096x3000 one-byte pixels from a
 * simulated frame buffer into a host image: contiguous (one read of the
 * whole frame) and strided (a pitch wider than the row, one read per row).
 * The baseline is memcpy of the same bytes into the same host image in the
 * same pattern: one call, or one call per row.  No acquisition is pending,
 * so the callback copies and sets the done event, which is the whole of a
 * live frame after the first.
 *
 * For the strided layout a second comparison splits the cost: the same
 * CorBufferReadLine calls made directly on the simulated buffer, without
 * the library, show how much of the gap to memcpy is the camera library's
 * own cost per call and how much is the library's.
 */
#include <benchmark/benchmark.h>
#include <stdio.h>
#include <string.h>

#include <memory>
#include <vector>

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
constexpr char kszBytesCounter[] = "bytes_per_second";
constexpr uint32_t kulEventCount = 0;  /* the callback does not look at it */
constexpr uint32_t kulFirstPixel = 0;

struct tFrameSize {
  int32_t iWidth;
  int32_t iHeight;
};

constexpr tFrameSize katSizes[] = {{640, 480}, {1920, 1200}, {4096, 3000}};
constexpr uint32_t kulSizes = sizeof(katSizes) / sizeof(katSizes[0]);
constexpr uint32_t kulLayouts = 2; /* contiguous, strided */

/* One size and layout: the slot entry the callback is given, the host
 * object it copies into, and the baseline's own copy of the frame. */
struct tCopyCase {
  tFrameSize tSize;
  bool bStrided;
  tGenie tRecord;
  tGenieAcqEntry tEntry;
  tBenchHost tHost;
  std::vector<uint8_t> abSource;
};

tCopyCase s_atCases[kulSizes * kulLayouts];
CORHANDLE s_ahBuffers[kulSizes];

size_t _FrameBytes(const tCopyCase &tCase) {
  return static_cast<size_t>(tCase.tSize.iWidth) * static_cast<size_t>(tCase.tSize.iHeight);
}

void _CopyThroughLibrary(benchmark::State &tState, tCopyCase *ptCase) {
  for (auto _ : tState) {
    _FrameCallback(&ptCase->tEntry, COR_XFER_EVENT_END_OF_FRAME, kulEventCount);
    benchmark::ClobberMemory();
  }
  if (ptCase->tRecord.lError != 0) tState.SkipWithError("a buffer read failed");
  tState.SetBytesProcessed(static_cast<int64_t>(tState.iterations()) * static_cast<int64_t>(_FrameBytes(*ptCase)));
}

/* The camera library's reads alone, row by row as the callback makes them. */
void _CopyByCameraLibrary(benchmark::State &tState, tCopyCase *ptCase) {
  const uint32_t ulRowBytes = static_cast<uint32_t>(ptCase->tSize.iWidth);
  const size_t ulPitch = static_cast<size_t>(ptCase->tHost.tImage.iPitch);
  const uint32_t ulRows = static_cast<uint32_t>(ptCase->tSize.iHeight);
  const CORHANDLE hBuffer = ptCase->tEntry.hBuffer;
  uint8_t *pbDest = ptCase->tHost.abPixels.data();
  uint32_t ulCount = 0;
  bool bFailed = false;
  for (auto _ : tState) {
    for (uint32_t r = 0; r < ulRows; ++r) {
      bFailed |= CorBufferReadLine(hBuffer, kulFirstPixel, r, ulRowBytes - 1, r, &ulCount, pbDest + r * ulPitch, ulRowBytes) != 0;
    }
    benchmark::ClobberMemory();
  }
  if (bFailed) tState.SkipWithError("a buffer read failed");
  tState.SetBytesProcessed(static_cast<int64_t>(tState.iterations()) * static_cast<int64_t>(_FrameBytes(*ptCase)));
}

void _CopyBaseline(benchmark::State &tState, tCopyCase *ptCase) {
  const size_t ulRowBytes = static_cast<size_t>(ptCase->tSize.iWidth);
  const size_t ulPitch = static_cast<size_t>(ptCase->tHost.tImage.iPitch);
  const int32_t iRows = ptCase->tSize.iHeight;
  const uint8_t *pbSource = ptCase->abSource.data();
  uint8_t *pbDest = ptCase->tHost.abPixels.data();
  for (auto _ : tState) {
    if (!ptCase->bStrided) {
      memcpy(pbDest, pbSource, _FrameBytes(*ptCase));
    } else {
      for (int32_t r = 0; r < iRows; ++r) memcpy(pbDest + r * ulPitch, pbSource + r * ulRowBytes, ulRowBytes);
    }
    benchmark::ClobberMemory();
  }
  tState.SetBytesProcessed(static_cast<int64_t>(tState.iterations()) * static_cast<int64_t>(_FrameBytes(*ptCase)));
}

/* Makes the simulated buffers, one per size, and the cases around them. */
bool _PrepareCases(void) {
  if (!_BenchUseCameras(0, nullptr, nullptr) || CorManOpen() != 0) return false;
  char szName[COR_SERVER_NAME_SIZE] = "";
  CORHANDLE hSystem = 0;
  if (CorManGetServerByIndex(kiSystemServerIndex, szName, &hSystem) != 0) return false;
  for (uint32_t s = 0; s < kulSizes; ++s) {
    if (CorBufferNew(hSystem, static_cast<uint32_t>(katSizes[s].iWidth), static_cast<uint32_t>(katSizes[s].iHeight),
                     CORSIM_FORMAT_MONO8, COR_BUFFER_TYPE_CONTIGUOUS, &s_ahBuffers[s]) != 0) {
      return false;
    }
    for (uint32_t l = 0; l < kulLayouts; ++l) {
      tCopyCase *ptCase = &s_atCases[s * kulLayouts + l];
      ptCase->tSize = katSizes[s];
      ptCase->bStrided = l != 0;
      const int32_t iPitch = ptCase->tSize.iWidth + (ptCase->bStrided ? kiStrideExtraBytes : 0);
      _BenchHostInit(&ptCase->tHost, 0, ptCase->tSize.iWidth, ptCase->tSize.iHeight, iPitch);
      ptCase->abSource.assign(_FrameBytes(*ptCase), 0);
      memset(&ptCase->tRecord, 0, sizeof(ptCase->tRecord));
      memset(&ptCase->tEntry, 0, sizeof(ptCase->tEntry));
      ptCase->tEntry.ptGenie = &ptCase->tRecord;
      ptCase->tEntry.ptAcqObj = &ptCase->tHost.tObj;
      ptCase->tEntry.hBuffer = s_ahBuffers[s];
      ptCase->tEntry.hDoneEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
      if (ptCase->tEntry.hDoneEvent == nullptr) return false;
    }
  }
  return true;
}

/* Names of the runs and figures, made once for every case. */
constexpr size_t kulNameSize = 64;
char s_aszLibraryRun[kulSizes * kulLayouts][kulNameSize];
char s_aszBaselineRun[kulSizes * kulLayouts][kulNameSize];
char s_aszFigure[kulSizes * kulLayouts][kulNameSize];
char s_aszReadsRun[kulSizes][kulNameSize];
char s_aszReadsFigure[kulSizes][kulNameSize];

}  // namespace

int main(int argc, char **argv) {
  if (!_PrepareCases()) {
    fprintf(stderr, "the simulated frame buffers could not be made\n");
    return 1;
  }
  tBenchFigure atFigures[kulSizes * kulLayouts + kulSizes];
  // Figures in the order of the results file: every contiguous size, then
  // every strided one.
  uint32_t ulFigures = 0;
  for (uint32_t l = 0; l < kulLayouts; ++l) {
    for (uint32_t s = 0; s < kulSizes; ++s) {
      const uint32_t c = s * kulLayouts + l;
      tCopyCase *ptCase = &s_atCases[c];
      const char *szLayout = ptCase->bStrided ? "strided" : "contiguous";
      snprintf(s_aszLibraryRun[c], kulNameSize, "copy/%s/%dx%d/library", szLayout, ptCase->tSize.iWidth,
               ptCase->tSize.iHeight);
      snprintf(s_aszBaselineRun[c], kulNameSize, "copy/%s/%dx%d/baseline", szLayout, ptCase->tSize.iWidth,
               ptCase->tSize.iHeight);
      snprintf(s_aszFigure[c], kulNameSize, "copy_%s_%dx%d", szLayout, ptCase->tSize.iWidth, ptCase->tSize.iHeight);
      benchmark::RegisterBenchmark(s_aszLibraryRun[c], _CopyThroughLibrary, ptCase);
      benchmark::RegisterBenchmark(s_aszBaselineRun[c], _CopyBaseline, ptCase);
      atFigures[ulFigures++] = tBenchFigure{
          s_aszFigure[c], s_aszLibraryRun[c], s_aszBaselineRun[c], kBenchCounter, kszBytesCounter, kdGigaPerUnit,
          "GB/s",         true,               true,
          ptCase->bStrided ? "_FrameCallback, one read per row, vs memcpy per row"
                           : "_FrameCallback, one read, vs one memcpy"};
    }
  }
  // The strided cases once more, against the camera library's reads alone.
  for (uint32_t s = 0; s < kulSizes; ++s) {
    const uint32_t c = s * kulLayouts + 1;
    tCopyCase *ptCase = &s_atCases[c];
    snprintf(s_aszReadsRun[s], kulNameSize, "copy/strided/%dx%d/camera_library", ptCase->tSize.iWidth,
             ptCase->tSize.iHeight);
    snprintf(s_aszReadsFigure[s], kulNameSize, "copy_strided_%dx%d_vs_reads", ptCase->tSize.iWidth,
             ptCase->tSize.iHeight);
    benchmark::RegisterBenchmark(s_aszReadsRun[s], _CopyByCameraLibrary, ptCase);
    atFigures[ulFigures++] = tBenchFigure{s_aszReadsFigure[s], s_aszLibraryRun[c], s_aszReadsRun[s], kBenchCounter,
                                          kszBytesCounter,     kdGigaPerUnit,      "GB/s",           true,
                                          false,               "_FrameCallback vs the same CorBufferReadLine calls alone"};
  }
  const int iExit = _BenchMain(argc, argv, atFigures, ulFigures);
  for (tCopyCase &tCase : s_atCases) CloseHandle(tCase.tEntry.hDoneEvent);
  CorSimReset();
  return iExit;
}
