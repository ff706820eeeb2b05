// The demo host program on simulated GigE Vision cameras: Fennick's DLL,
// unchanged, with the Aravis implementation of the camera library swapped
// in.  It sets up every camera the network shows, takes a single frame from
// each, runs a live acquisition on the first with a progress line, fires a
// software-triggered frame on the second, tears down, and writes every image
// it took as a PNG file plus a contact sheet of all cameras.
//
// Built on the public header only.  It talks to cameras over the network,
// so it refuses to run outside the namespaces of scripts/aravis-netns.sh;
// scripts/run-demo-aravis.sh runs it there.
#include <link.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include "demo_session.h"
#include "netns_guard.h"

namespace {

constexpr size_t kulWhySize = 256;
constexpr char kszCameraLibrary[] = "libCorAPI.so";
constexpr char kszUsage[] =
    "Usage: fennick_aravis_demo [DIR]\n"
    "Runs Fennick on the GigE Vision cameras the network shows, through the\n"
    "Aravis camera library: set-up, a single frame from each, a live run on the\n"
    "first, a software-triggered frame on the second, and teardown.  Every\n"
    "image goes to DIR as a PNG file, with a contact sheet (default %s).  It\n"
    "runs only inside the namespaces of scripts/aravis-netns.sh.\n"
    "  --help  this text\n";

/* Where the loader found the camera library, so the output shows which of
 * the two libraries this run used. */
int _FindCameraLibrary(struct dl_phdr_info *ptInfo, size_t ulSize, void *pData) {
  (void)ulSize;
  if (ptInfo->dlpi_name != nullptr && strstr(ptInfo->dlpi_name, kszCameraLibrary) != nullptr) {
    *static_cast<std::string *>(pData) = ptInfo->dlpi_name;
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char **argv) {
  tDemoOptions tOptions;
  tOptions.szProgram = "aravis demo";
  tOptions.szSetupHeading = "Set up %d GigE Vision cameras (equal MAC addresses keep the discovery order):";
  const int iArguments = ParseDemoArguments(argc, argv, kszUsage, "demo-images-aravis", &tOptions);
  if (iArguments >= 0) return iArguments;
  char szWhy[kulWhySize];
  if (_ArvNetnsCheck(szWhy, sizeof(szWhy)) != kArvNetnsInside) {
    fprintf(stderr, "aravis demo: not run: %s\n", szWhy);
    return 1;
  }
  std::string sCameraLibrary = "(not found)";
  dl_iterate_phdr(_FindCameraLibrary, &sCameraLibrary);
  printf("Camera library: %s\n", sCameraLibrary.c_str());
  return RunDemoSession(tOptions);
}
