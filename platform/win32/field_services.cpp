/* The kernel services behind the field diagnostics on Windows
 * (field_services.h). */
#include <string.h>

#include "field_services.h"

namespace {

/* Others may read, write, rename and delete a log file while it is open:
 * a field engineer copies it away or clears it without stopping the host. */
constexpr DWORD kdwShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

}  // namespace

HANDLE FieldFileOpenAppend(const char *szPath) {
  if (szPath == nullptr) return nullptr;
  // FILE_APPEND_DATA alone makes every write go to the end of the file.
  const HANDLE hFile =
      CreateFileA(szPath, FILE_APPEND_DATA, kdwShareAll, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  return hFile == INVALID_HANDLE_VALUE ? nullptr : hFile;
}

BOOL FieldFileWrite(HANDLE hFile, const void *pData, DWORD dwBytes) {
  if (hFile == nullptr) return FALSE;
  const char *pcData = static_cast<const char *>(pData);
  while (dwBytes > 0) {
    DWORD dwWritten = 0;
    if (!WriteFile(hFile, pcData, dwBytes, &dwWritten, nullptr) || dwWritten == 0) return FALSE;
    pcData += dwWritten;
    dwBytes -= dwWritten;
  }
  return TRUE;
}

BOOL FieldFileClose(HANDLE hFile) { return hFile == nullptr ? FALSE : CloseHandle(hFile); }

BOOL FieldFileReplace(const char *szFrom, const char *szTo) {
  return MoveFileExA(szFrom, szTo, MOVEFILE_REPLACE_EXISTING);
}

void FieldDebuggerWrite(const char *szText) { OutputDebugStringA(szText); }

DWORD FieldCurrentThreadId(void) { return GetCurrentThreadId(); }

void FieldLocalTime(tWallClock *ptTime) {
  SYSTEMTIME tNow{};
  GetLocalTime(&tNow);
  ptTime->nYear = tNow.wYear;
  ptTime->nMonth = tNow.wMonth;
  ptTime->nDay = tNow.wDay;
  ptTime->nHour = tNow.wHour;
  ptTime->nMinute = tNow.wMinute;
  ptTime->nSecond = tNow.wSecond;
  ptTime->nMillisecond = tNow.wMilliseconds;
}

size_t FieldLibraryFolder(char *szFolder, size_t ulSize) {
  if (ulSize == 0) return 0;
  szFolder[0] = '\0';
  HMODULE hModule = nullptr;
  // Any function of the DLL names the module it belongs to.
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCSTR>(&FieldLibraryFolder), &hModule)) {
    return 0;
  }
  char szPath[MAX_PATH];
  const DWORD dwLength = GetModuleFileNameA(hModule, szPath, sizeof(szPath));
  // A length of the whole buffer means the path was cut short.
  if (dwLength == 0 || dwLength >= sizeof(szPath)) return 0;
  size_t ulLength = dwLength;
  while (ulLength > 0 && szPath[ulLength - 1] != '\\' && szPath[ulLength - 1] != '/') --ulLength;
  if (ulLength == 0 || ulLength >= ulSize) return 0;
  memcpy(szFolder, szPath, ulLength);
  szFolder[ulLength] = '\0';
  return ulLength;
}
