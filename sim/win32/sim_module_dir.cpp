/* Where the simulator library lies on Windows: the folder of CorAPI.dll,
 * in which its configuration file is looked for. */
#include <windows.h>

#include <string>

#include "sim_config.h"

std::string SimModuleDir() {
  HMODULE hModule = nullptr;
  // Any function of this DLL names the module it belongs to.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&SimModuleDir), &hModule)) {
    return "";
  }
  char szPath[MAX_PATH];
  const DWORD ulLength = GetModuleFileNameA(hModule, szPath, sizeof(szPath));
  // A length of the whole buffer means the path was cut short.
  if (ulLength == 0 || ulLength >= sizeof(szPath)) return "";
  const std::string sPath(szPath, ulLength);
  const size_t ulSeparator = sPath.find_last_of("\\/");
  return ulSeparator == std::string::npos ? "" : sPath.substr(0, ulSeparator + 1u);
}
