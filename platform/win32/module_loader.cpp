/* Loading a library at run time on Windows (module_loader.h). */
#include "module_loader.h"

#include <windows.h>

#include <stdio.h>

tModuleHandle ModuleLoad(const char *szFile, std::string *psError) {
  // No message box for a library that is missing or lacks an import: the
  // caller reports it.
  const UINT ulOldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE hModule = LoadLibraryA(szFile);
  const DWORD ulError = hModule == nullptr ? GetLastError() : 0;
  SetErrorMode(ulOldMode);
  if (hModule != nullptr) return hModule;
  char szText[512] = "";
  if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ulError, 0, szText,
                     sizeof(szText), nullptr) == 0) {
    snprintf(szText, sizeof(szText), "error %lu", static_cast<unsigned long>(ulError));
  }
  std::string sText = szText;
  while (!sText.empty() && (sText.back() == '\n' || sText.back() == '\r' || sText.back() == '.')) sText.pop_back();
  *psError = sText + " (Windows error " + std::to_string(ulError) + ")";
  return nullptr;
}

void *ModuleFind(tModuleHandle hModule, const char *szName) {
  return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(hModule), szName));
}

std::string ModulePath(tModuleHandle hModule) {
  char szPath[MAX_PATH];
  const DWORD ulLength = GetModuleFileNameA(static_cast<HMODULE>(hModule), szPath, sizeof(szPath));
  // A length of the whole buffer means the path was cut short.
  if (ulLength == 0 || ulLength >= sizeof(szPath)) return "";
  return std::string(szPath, ulLength);
}

std::string ModuleProgramDir() {
  const std::string sPath = ModulePath(GetModuleHandleA(nullptr));
  const size_t ulSeparator = sPath.find_last_of("\\/");
  return ulSeparator == std::string::npos ? "" : sPath.substr(0, ulSeparator + 1u);
}
