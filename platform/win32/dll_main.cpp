/* The DLL's start-up on Windows.  Nothing of the system runs at load or
 * unload: the per-camera table is zero-filled by the loader, and everything
 * else is made by set-up and released by teardown.  The only thing done here
 * is to turn off the per-thread attach and detach notifications, which the
 * library has no use for and which would otherwise cost every host thread a
 * call into it. */
#include "win32_services.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID pReserved) {
  (void)pReserved;
  if (dwReason == DLL_PROCESS_ATTACH) DisableThreadLibraryCalls(hInstance);
  return TRUE;
}
