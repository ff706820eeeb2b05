// The demo host program on GigE Vision cameras: Fennick's DLL, unchanged,
// with the Aravis implementation of the camera library swapped in.  It sets
// up every camera the network shows, takes a single frame from each, runs a
// live acquisition on the first with a progress line, fires a
// software-triggered frame on the second, tears down, and writes every image
// it took as a PNG file plus a contact sheet of all cameras.  Every line and
// file that shows a camera names it by its id (the camera library's server
// name: vendor, model and serial number), beside its MAC address.
//
// Usage: fennick_aravis_demo [--real-network] [FOLDER]
//
// It talks to cameras over the network, and Aravis finds them by a
// broadcast on every interface of the machine.  So by default it runs only
// inside the namespaces of scripts/aravis-netns.sh, which
// scripts/run-demo-aravis.sh makes for it; --real-network, which only a
// user asks for and no script of the project passes, runs it on the
// machine's own network with real cameras, without root.
#include <link.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "corapi.h"
#include "demo_session.h"
#include "netns_guard.h"

namespace {

constexpr size_t kulWhySize = 256;
constexpr char kszCameraLibrary[] = "libCorAPI.so";
constexpr char kszRealNetwork[] = "--real-network";
constexpr char kszUsage[] =
    "Usage: fennick_aravis_demo [--real-network] [DIR]\n"
    "Runs Fennick on the GigE Vision cameras the network shows, through the\n"
    "Aravis camera library: set-up, a single frame from each, a live run on the\n"
    "first, a software-triggered frame on the second, and teardown.  Every\n"
    "image goes to DIR as a PNG file, with a contact sheet (default %s).\n"
    "Without --real-network it runs only inside the namespaces of\n"
    "scripts/aravis-netns.sh.\n"
    "  --real-network  look for cameras on this machine's own network\n"
    "  --help          this text\n";

/* Where the loader found the camera library, so the output shows which of
 * the two libraries this run used. */
int FindCameraLibrary(struct dl_phdr_info *ptInfo, size_t ulSize, void *pData) {
  (void)ulSize;
  if (ptInfo->dlpi_name != nullptr && strstr(ptInfo->dlpi_name, kszCameraLibrary) != nullptr) {
    *static_cast<std::string *>(pData) = ptInfo->dlpi_name;
    return 1;
  }
  return 0;
}

/* The id of a slot's camera: the name of the server set-up put in that
 * slot, which this camera library gives as Aravis's device id. */
std::string CameraId(const tGenie &tGenie, int32_t iSlot) {
  uint32_t ulServers = 0;
  if (CorManGetServerCount(&ulServers) != 0) return "?";
  for (uint32_t i = 1; i < ulServers; ++i) {
    char szName[COR_SERVER_NAME_SIZE] = {};
    CORHANDLE hServer = 0;
    if (CorManGetServerByIndex(static_cast<int32_t>(i), szName, &hServer) == 0 && hServer == tGenie.ahServer[iSlot]) {
      return szName;
    }
  }
  return "?";
}

}  // namespace

int main(int argc, char **argv) {
  // --real-network may stand anywhere; the rest is the shared demo's
  // [--help | DIR].
  bool bRealNetwork = false;
  std::vector<char *> aszArgs;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && strcmp(argv[i], kszRealNetwork) == 0) {
      bRealNetwork = true;
    } else {
      aszArgs.push_back(argv[i]);
    }
  }
  tDemoOptions tOptions;
  tOptions.szProgram = "aravis demo";
  tOptions.szSetupHeading =
      "Set up %d GigE Vision cameras (in the order of their MAC addresses, discovery order among equal ones):";
  tOptions.pfnCameraId = &CameraId;
  const int iArguments =
      ParseDemoArguments(static_cast<int>(aszArgs.size()), aszArgs.data(), kszUsage, "demo-images-aravis", &tOptions);
  if (iArguments >= 0) return iArguments;
  char szWhy[kulWhySize];
  if (bRealNetwork) {
    printf("Network: this machine's own (%s); Aravis looks for cameras on every interface\n", kszRealNetwork);
  } else if (ArvNetnsCheck(szWhy, sizeof(szWhy)) != kArvNetnsInside) {
    fprintf(stderr, "aravis demo: not run: %s (real cameras on this machine's network: %s)\n", szWhy,
            kszRealNetwork);
    return 1;
  }
  std::string sCameraLibrary = "(not found)";
  dl_iterate_phdr(FindCameraLibrary, &sCameraLibrary);
  printf("Camera library: %s\n", sCameraLibrary.c_str());
  return RunDemoSession(tOptions);
}
