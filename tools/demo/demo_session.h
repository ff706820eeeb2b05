// The demo host program's session, shared by the demo on simulated cameras
// and the demo on GigE Vision cameras: set-up, a single frame from every
// camera, a live acquisition with a progress line, a software-triggered
// frame, teardown, PNG files of every image and a contact sheet, and a
// summary.  Only the public header is used; preparing the cameras is the
// caller's part.
#ifndef FENNICK_TOOLS_DEMO_DEMO_SESSION_H
#define FENNICK_TOOLS_DEMO_DEMO_SESSION_H

#include <string>

#include "fennick.h"

struct tDemoOptions {
  const char *szProgram;       // prefix of error lines, "demo"
  const char *szSetupHeading;  // the line above the list of cameras, with %d for their number
  std::string sDir;            // where the images go; made if missing
  // The id of the camera in a slot after set-up, which then labels its
  // lines and image files beside the MAC address; null: the MAC only.
  std::string (*pfnCameraId)(const tGenie &tGenie, int32_t iSlot) = nullptr;
};

// Runs the session on the cameras the camera library offers; 0 on success,
// 1 after a failure (reported on standard error).
int RunDemoSession(const tDemoOptions &tOptions);

// Reads a demo's command line, [--help | DIR]: stores DIR (or szDefaultDir)
// in tOptions.sDir and returns -1 to go on, or the exit status to stop with
// after printing szUsage (with %s for the default folder): 0 for --help, 2
// for an argument it cannot use.
int ParseDemoArguments(int argc, char **argv, const char *szUsage, const char *szDefaultDir, tDemoOptions *ptOptions);

#endif
