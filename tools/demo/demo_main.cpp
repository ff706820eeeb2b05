// The demo host program: four simulated cameras of different sizes whose
// MAC addresses arrive out of order.  It sets them up, takes a single frame
// from each, runs a live acquisition on one with a progress line, fires a
// software-triggered frame, tears down, and writes every image it took as a
// PNG file plus one contact sheet of all cameras.
//
// Built on the public header and the simulator's control interface only.
#include <stdio.h>

#include "corsim.h"
#include "demo_session.h"

namespace {

constexpr int kCameras = 4;

struct DemoCamera {
  const char *szMAC;
  uint32_t ulWidth, ulHeight;
};

// In server order; set-up sorts them by MAC text.
const DemoCamera atCameras[kCameras] = {
    {"00:01:0d:c2:7f:40", 1280, 720}, {"00:01:0d:c2:1a:07", 640, 480},
    {"00:01:0d:c2:ff:13", 800, 600},  {"00:01:0d:c2:55:9e", 1024, 768}};

}  // namespace

int main(int argc, char **argv) {
  CorSimReset();
  CorSimCameraConfig atConfig[kCameras];
  for (int i = 0; i < kCameras; ++i) {
    CorSimDefaultCamera(static_cast<uint32_t>(i), &atConfig[i]);
    snprintf(atConfig[i].szMAC, sizeof(atConfig[i].szMAC), "%s", atCameras[i].szMAC);
    atConfig[i].ulWidth = atCameras[i].ulWidth;
    atConfig[i].ulHeight = atCameras[i].ulHeight;
  }
  CorSimSetCameras(kCameras, atConfig);
  CorSimSetMode(CORSIM_MODE_TIMED);

  tDemoOptions tOptions;
  tOptions.szProgram = "demo";
  tOptions.szSetupHeading = "Set up %d cameras, ordered by MAC address:";
  tOptions.sDir = argc > 1 ? argv[1] : "demo-images";
  return RunDemoSession(tOptions);
}
