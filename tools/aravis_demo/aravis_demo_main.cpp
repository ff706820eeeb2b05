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

#include "corapi.h"
#include "demo_session.h"
#include "netns_guard.h"

namespace {

constexpr size_t kulWhySize = 256;
constexpr char kszCameraLibrary[] = "libCorAPI.so";
constexpr char kszRealNetwork[] = "--real-network";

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

/* The id of a slot's camera: the name of the server set-up put in that
 * slot, which this camera library gives as Aravis's device id. */
std::string _CameraId(const tGenie &tGenie, int32_t iSlot) {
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
  bool bRealNetwork = false;
  const char *szDir = "demo-images-aravis";
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], kszRealNetwork) == 0) {
      bRealNetwork = true;
    } else if (argv[i][0] == '-') {
      fprintf(stderr, "usage: %s [%s] [FOLDER]\n", argv[0], kszRealNetwork);
      return 2;
    } else {
      szDir = argv[i];
    }
  }
  char szWhy[kulWhySize];
  if (bRealNetwork) {
    printf("Network: this machine's own (%s); Aravis looks for cameras on every interface\n", kszRealNetwork);
  } else if (_ArvNetnsCheck(szWhy, sizeof(szWhy)) != kArvNetnsInside) {
    fprintf(stderr, "aravis demo: not run: %s (real cameras on this machine's network: %s)\n", szWhy,
            kszRealNetwork);
    return 1;
  }
  std::string sCameraLibrary = "(not found)";
  dl_iterate_phdr(_FindCameraLibrary, &sCameraLibrary);
  printf("Camera library: %s\n", sCameraLibrary.c_str());

  tDemoOptions tOptions;
  tOptions.szProgram = "aravis demo";
  tOptions.szSetupHeading = "Set up %d GigE Vision cameras (in the order of their MAC addresses, discovery order among equal ones):";
  tOptions.sDir = szDir;
  tOptions.pfnCameraId = &_CameraId;
  return RunDemoSession(tOptions);
}
