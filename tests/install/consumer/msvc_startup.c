/* Start-up of the consumer host when it is built with clang-cl and linked
 * with lld-link.  We have no MSVC C runtime to link (its start-up objects,
 * libcmt or msvcrt.lib), only msvcrt.dll itself: this file is the little of
 * a runtime's start-up the host needs.  msvcrt.dll sets up its own standard
 * streams when it loads, so the entry point only runs main() and leaves
 * through exit(), which flushes them.
 *
 * mingw-w64's stdio.h names the standard streams through __acrt_iob_func,
 * which msvcrt.dll does not export (mingw's own libmsvcrt.a supplies it, but
 * lld-link refuses that archive's objects under /safeseh); the pointer
 * below gives the header's import what it expects, on top of msvcrt's _iob.
 * The compiler references _fltused from every object that uses floating
 * point; MSVC's runtime defines it. */
#include <stdio.h>

__declspec(dllimport) void __cdecl exit(int iCode);
int main(void);

int _fltused = 0;

static FILE *__cdecl StandardStream(unsigned uIndex) { return &__iob_func()[uIndex]; }

/* __imp____acrt_iob_func, the import slot a dllimport call of
 * __acrt_iob_func reads (C adds the leading underscore of the symbol). */
FILE *(__cdecl *_imp____acrt_iob_func)(unsigned) = StandardStream;

void __cdecl mainCRTStartup(void) { exit(main()); }
