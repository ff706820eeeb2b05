/* The shared status printer; its lines go through the library's one sink. */
#include "status_printer.h"

#include "diagnostics.h"

namespace {
constexpr uint32_t kTextSize = 256;  // bytes of each status text buffer
}

void PrintCorStatus(CORSTATUS ulStatus) {
  char szId[kTextSize] = "";
  char szInfo[kTextSize] = "";
  char szLevel[kTextSize] = "";
  char szModule[kTextSize] = "";
  // The call's own result is not used: a status without texts still prints.
  CorManGetStatusTextEx(ulStatus, szId, kTextSize, szInfo, kTextSize, szLevel, kTextSize, szModule, kTextSize);
  // A camera library that fills a buffer to the brim must not run us off it.
  szId[kTextSize - 1] = szInfo[kTextSize - 1] = szLevel[kTextSize - 1] = szModule[kTextSize - 1] = '\0';
  PrintLine("Genie Error ID: %s\n  Info: %s\n  Level: %s\n  Module: %s\n", szId, szInfo, szLevel, szModule);
}
