// Host-side records for tests: the host's acquisition object of our host
// programs (host_camera.h) with what tests read of it, and a recorder of
// the host completion callback.
#ifndef FENNICK_TESTS_HOST_OBJECTS_H
#define FENNICK_TESTS_HOST_OBJECTS_H

#include <stdint.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "fennick.h"
#include "host_camera.h"

// Pixels outside the rows a frame is copied into keep this value, so a test
// can tell a copy that strayed.
constexpr uint8_t kUntouchedByte = 0xA5;

struct HostObject : tHostCamera {
  // The image memory holds iPitch * (iFirstRow + iRows) bytes and one more,
  // all kUntouchedByte.
  void SetImage(int32_t iRowLen, int32_t iRows, int32_t iPitch, int32_t iFirstRow = 0);
  // One byte of the image memory at destination row r, column c.
  uint8_t Pixel(int32_t r, int32_t c) const { return abPixels[static_cast<size_t>(r) * tImage.iPitch + c]; }
};

// A valid object for host camera number nHostCam, with settings equal to what
// set-up leaves cached (so acquiring with it programs nothing but, at the
// camera's first acquisition after set-up, the trigger) and a
// contiguous image of iWidth x iHeight.
std::unique_ptr<HostObject> MakeHostObject(int16_t nHostCam, int32_t iWidth, int32_t iHeight,
                                           double dTimeout = 1.0);

struct DoneCall {
  tAcqObject *ptObj;
  int32_t lUserVal;
  std::thread::id tThread;
};

// Records every call of the host completion callback, from any thread.
class DoneRecorder {
 public:
  static void FENNICK_CDECL OnDone(tAcqObject *ptObj, int32_t lUserVal);
  static void Clear();
  static std::vector<DoneCall> Calls();
  static size_t Count();

 private:
  static std::mutex s_tMutex;
  static std::vector<DoneCall> s_atCalls;
};

#endif
