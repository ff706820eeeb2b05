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

constexpr char kszUsage[] =
    "Usage: fennick_demo [DIR]\n"
    "Runs Fennick on four simulated cameras of different sizes: set-up (which\n"
    "orders them by MAC address), a single frame from each, three seconds live\n"
    "on camera 0, a software-triggered frame on camera 1, and teardown.  Every\n"
    "image goes to DIR as a PNG file, with a contact sheet of all cameras\n"
    "(default %s).\n"
    "  --help  this text\n";

}  // namespace

int main(int argc, char **argv) {
  tDemoOptions tOptions;
  tOptions.szProgram = "demo";
  tOptions.szSetupHeading = "Set up %d cameras, ordered by MAC address:";
  const int iArguments = ParseDemoArguments(argc, argv, kszUsage, "demo-images", &tOptions);
  if (iArguments >= 0) return iArguments;

  // The simulator's own four cameras, timed, whatever its file or the
  // environment would have offered a host.
  if (CorSimReset() != 0 || CorSimConfigure("") != 0) {
    fprintf(stderr, "demo: the simulated cameras could not be prepared\n");
    return 1;
  }
  return RunDemoSession(tOptions);
}
