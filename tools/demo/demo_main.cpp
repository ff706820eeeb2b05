// The demo host program: four simulated cameras of different sizes whose
// MAC addresses arrive out of order.  It sets them up, takes a single frame
// from each, runs a live acquisition on one with a progress line, fires a
// software-triggered frame, tears down, and writes every image it took as a
// PNG file plus one contact sheet of all cameras.
//
// Built on the public header and the simulator's control interface only.
#include <stdio.h>
#include <string.h>

#include "corsim.h"
#include "demo_session.h"

namespace {

constexpr int kExitUsage = 2;
constexpr char kszDefaultDir[] = "demo-images";

void PrintUsage(FILE *pOut) {
  fprintf(pOut,
          "Usage: fennick_demo [DIR]\n"
          "Runs Fennick on four simulated cameras of different sizes: set-up (which\n"
          "orders them by MAC address), a single frame from each, three seconds live\n"
          "on camera 0, a software-triggered frame on camera 1, and teardown.  Every\n"
          "image goes to DIR as a PNG file, with a contact sheet of all cameras\n"
          "(default %s).\n"
          "  --help  this text\n",
          kszDefaultDir);
}

}  // namespace

int main(int argc, char **argv) {
  const char *szDir = kszDefaultDir;
  if (argc > 1 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
    PrintUsage(stdout);
    return 0;
  }
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    fprintf(stderr, "demo: unknown argument %s\n", argv[argc - 1]);
    PrintUsage(stderr);
    return kExitUsage;
  }
  if (argc == 2) szDir = argv[1];

  // The simulator's own four cameras, timed, whatever its file or the
  // environment would have offered a host.
  if (CorSimReset() != 0 || CorSimConfigure("") != 0) {
    fprintf(stderr, "demo: the simulated cameras could not be prepared\n");
    return 1;
  }

  tDemoOptions tOptions;
  tOptions.szProgram = "demo";
  tOptions.szSetupHeading = "Set up %d cameras, ordered by MAC address:";
  tOptions.sDir = szDir;
  return RunDemoSession(tOptions);
}
