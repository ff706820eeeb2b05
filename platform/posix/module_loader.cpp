/* Loading a library at run time where the system has dlopen (module_loader.h). */
#include "module_loader.h"

#include <dlfcn.h>
#include <link.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

tModuleHandle ModuleLoad(const char *szFile, std::string *psError) {
  void *hModule = dlopen(szFile, RTLD_NOW | RTLD_GLOBAL);
  if (hModule == nullptr) {
    const char *szError = dlerror();
    *psError = szError != nullptr ? szError : "the dynamic loader gave no reason";
  }
  return hModule;
}

void *ModuleFind(tModuleHandle hModule, const char *szName) { return dlsym(hModule, szName); }

std::string ModulePath(tModuleHandle hModule) {
  struct link_map *ptMap = nullptr;
  if (dlinfo(hModule, RTLD_DI_LINKMAP, &ptMap) != 0 || ptMap == nullptr || ptMap->l_name == nullptr) return "";
  char szReal[PATH_MAX];
  return realpath(ptMap->l_name, szReal) != nullptr ? std::string(szReal) : std::string(ptMap->l_name);
}

std::string ModuleProgramDir() {
  char szPath[PATH_MAX];
  const ssize_t lLength = readlink("/proc/self/exe", szPath, sizeof(szPath) - 1u);
  if (lLength <= 0) return "";
  const std::string sPath(szPath, static_cast<size_t>(lLength));
  const size_t ulSlash = sPath.rfind('/');
  return ulSlash == std::string::npos ? "" : sPath.substr(0, ulSlash + 1u);
}
