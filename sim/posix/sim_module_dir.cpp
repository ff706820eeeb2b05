/* Where the simulator library lies, on systems with a dynamic loader that
 * answers dladdr: the folder its configuration file is looked for in. */
#include <dlfcn.h>

#include <string>

#include "sim_config.h"

std::string SimModuleDir() {
  Dl_info tInfo{};
  // Any function of this library names the file it was loaded from.
  if (dladdr(reinterpret_cast<void *>(&SimModuleDir), &tInfo) == 0 || tInfo.dli_fname == nullptr) return "";
  const std::string sPath = tInfo.dli_fname;
  const size_t ulSlash = sPath.rfind('/');
  // A bare name was found through the search path, whose folder dladdr does not give.
  return ulSlash == std::string::npos ? "" : sPath.substr(0, ulSlash + 1u);
}
