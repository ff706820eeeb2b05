/* A host program for the binding tests, built for Windows only: it loads
 * Fennick.dll from the current folder as a host would, with the CorAPI.dll
 * beside it, and shows whether the loader bound every operation Fennick.dll
 * imports from CorAPI.dll to the function CorAPI.dll exports under that name.
 * When all are bound it calls ztGenieSetup once, so the test sees a call
 * arrive in that CorAPI.dll, and ztGenieTearDown after it.
 *
 * Loading alone proves nothing under wine: unlike Windows, wine loads a DLL
 * whose imports do not resolve and fails only when one is called.  So the
 * program reads Fennick.dll's import address table as the loader left it.
 *
 * Output: "CorAPI.dll: <path>", one line per import ("bound NAME" or
 * "UNBOUND NAME"), then "bound N of M imports from CorAPI.dll", and when all
 * are bound set-up's own lines and "ztGenieSetup returned R".
 * Exit status: 0 all bound, 1 some not bound, 2 a DLL did not load.
 */
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "fennick.h"

namespace {

constexpr const char *kFennickName = "Fennick.dll";
constexpr const char *kCorApiName = "CorAPI.dll";
constexpr int kExitAllBound = 0;
constexpr int kExitUnbound = 1;
constexpr int kExitNotLoaded = 2;

using tSetupFn = decltype(&ztGenieSetup);
using tTearDownFn = decltype(&ztGenieTearDown);

void PrintLine(const char *szText, const char *szValue) {
  printf("%s%s\n", szText, szValue);
  fflush(stdout);
}

/* The import descriptor of hModule for szDll, or nullptr. */
const IMAGE_IMPORT_DESCRIPTOR *FindImports(HMODULE hModule, const char *szDll) {
  const BYTE *pbBase = reinterpret_cast<const BYTE *>(hModule);
  const auto *ptDos = reinterpret_cast<const IMAGE_DOS_HEADER *>(pbBase);
  const auto *ptNt = reinterpret_cast<const IMAGE_NT_HEADERS *>(pbBase + ptDos->e_lfanew);
  const IMAGE_DATA_DIRECTORY &tDir = ptNt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (tDir.VirtualAddress == 0) return nullptr;
  for (const auto *ptDesc = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(pbBase + tDir.VirtualAddress);
       ptDesc->Name != 0; ++ptDesc) {
    if (_stricmp(reinterpret_cast<const char *>(pbBase + ptDesc->Name), szDll) == 0) return ptDesc;
  }
  return nullptr;
}

/* Prints each import of ptDesc with whether the loader bound it to hTarget's
 * export of that name; returns how many were not. */
int ReportBindings(HMODULE hModule, const IMAGE_IMPORT_DESCRIPTOR *ptDesc, HMODULE hTarget) {
  const BYTE *pbBase = reinterpret_cast<const BYTE *>(hModule);
  // The lookup table keeps the names; the address table holds what the
  // loader wrote over its copy of them.
  const auto *ptNames = reinterpret_cast<const IMAGE_THUNK_DATA *>(pbBase + ptDesc->OriginalFirstThunk);
  const auto *ptBound = reinterpret_cast<const IMAGE_THUNK_DATA *>(pbBase + ptDesc->FirstThunk);
  int iTotal = 0;
  int iUnbound = 0;
  for (; ptNames->u1.AddressOfData != 0; ++ptNames, ++ptBound, ++iTotal) {
    char szName[256];
    FARPROC pfnExport = nullptr;
    if (IMAGE_SNAP_BY_ORDINAL(ptNames->u1.Ordinal)) {
      const WORD nOrdinal = static_cast<WORD>(IMAGE_ORDINAL(ptNames->u1.Ordinal));
      snprintf(szName, sizeof szName, "#%u", static_cast<unsigned>(nOrdinal));
      pfnExport = GetProcAddress(hTarget, MAKEINTRESOURCEA(nOrdinal));
    } else {
      const auto *ptByName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(pbBase + ptNames->u1.AddressOfData);
      snprintf(szName, sizeof szName, "%s", reinterpret_cast<const char *>(ptByName->Name));
      pfnExport = GetProcAddress(hTarget, szName);
    }
    const bool bBound = pfnExport != nullptr && reinterpret_cast<ULONG_PTR>(pfnExport) == ptBound->u1.Function;
    if (!bBound) ++iUnbound;
    PrintLine(bBound ? "bound " : "UNBOUND ", szName);
  }
  printf("bound %d of %d imports from %s\n", iTotal - iUnbound, iTotal, kCorApiName);
  fflush(stdout);
  return iUnbound;
}

}  // namespace

int main() {
  char szPath[MAX_PATH];
  const DWORD ulLength = GetCurrentDirectoryA(MAX_PATH, szPath);
  if (ulLength == 0 || ulLength + 1 + strlen(kFennickName) >= MAX_PATH) {
    PrintLine("cannot form the path of ", kFennickName);
    return kExitNotLoaded;
  }
  strcat(szPath, "\\");
  strcat(szPath, kFennickName);
  // Fennick.dll's own imports are then looked for in its folder first, not
  // in this program's (where the simulator's CorAPI.dll lies).
  HMODULE hFennick = LoadLibraryExA(szPath, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (hFennick == nullptr) {
    printf("%s did not load: error %lu\n", szPath, static_cast<unsigned long>(GetLastError()));
    return kExitNotLoaded;
  }
  HMODULE hCorApi = GetModuleHandleA(kCorApiName);
  const IMAGE_IMPORT_DESCRIPTOR *ptDesc = FindImports(hFennick, kCorApiName);
  if (hCorApi == nullptr || ptDesc == nullptr) {
    PrintLine("Fennick.dll loaded without ", kCorApiName);
    return kExitNotLoaded;
  }
  char szCorApiPath[MAX_PATH] = "";
  GetModuleFileNameA(hCorApi, szCorApiPath, MAX_PATH);
  printf("%s: %s\n", kCorApiName, szCorApiPath);

  if (ReportBindings(hFennick, ptDesc, hCorApi) != 0) return kExitUnbound;

  auto pfnSetup = reinterpret_cast<tSetupFn>(reinterpret_cast<void *>(GetProcAddress(hFennick, "ztGenieSetup")));
  auto pfnTearDown =
      reinterpret_cast<tTearDownFn>(reinterpret_cast<void *>(GetProcAddress(hFennick, "ztGenieTearDown")));
  if (pfnSetup == nullptr || pfnTearDown == nullptr) {
    PrintLine("Fennick.dll lacks ztGenieSetup or ztGenieTearDown", "");
    return kExitNotLoaded;
  }
  static tGenie tRecord;  // zero-filled, as a host's record starts
  int32_t iWidth = 0;
  int32_t iHeight = 0;
  printf("ztGenieSetup returned %d\n", static_cast<int>(pfnSetup(0, &iWidth, &iHeight, &tRecord)));
  fflush(stdout);
  pfnTearDown(&tRecord);
  return kExitAllBound;
}
