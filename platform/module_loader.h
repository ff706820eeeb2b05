/* Loading a shared library at run time and finding its functions by name,
 * for our host programs that must tell a library that is missing, or lacks
 * a function, from one that works (corapi-probe).  The library itself never
 * loads anything: its camera library is bound by the system's loader.
 * One implementation per system (platform/win32/, platform/posix/). */
#ifndef FENNICK_PLATFORM_MODULE_LOADER_H
#define FENNICK_PLATFORM_MODULE_LOADER_H

#include <string>

/* A loaded library; null when none. */
typedef void *tModuleHandle;

/* Loads the library szFile as the system's loader finds a library a
 * program was linked with (on Windows the program's folder first, elsewhere
 * the program's run path), with every function bound at once.  Null on
 * failure, with the system's reason in *psError. */
tModuleHandle ModuleLoad(const char *szFile, std::string *psError);

/* The address of the function exported as szName exactly, or null. */
void *ModuleFind(tModuleHandle hModule, const char *szName);

/* The path of the file the library was loaded from; "" when the system
 * cannot tell. */
std::string ModulePath(tModuleHandle hModule);

/* The folder of the running program's own file, ending in its separator;
 * "" when the system cannot tell. */
std::string ModuleProgramDir();

#endif /* FENNICK_PLATFORM_MODULE_LOADER_H */
