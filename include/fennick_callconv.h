/* The calling convention of the library's exports, and its export marks.
 *
 * FENNICK_CDECL is the convention of the exports and of the host's
 * completion callback.  FENNICK_SYMBOL_EXPORT and FENNICK_SYMBOL_IMPORT mark
 * a function as defined in, or taken from, a shared library.  The camera
 * library's convention, COR_CALL, belongs to its contract, corapi.h, not
 * here.  This header and corapi.h are the places outside platform/ that
 * know which system they are built for.  Hosts include it through
 * fennick.h: it depends on nothing and compiles as C89, C99 and C++.
 */
#ifndef FENNICK_CALLCONV_H
#define FENNICK_CALLCONV_H

#if defined(_WIN32)
#  define FENNICK_CDECL __cdecl
#  define FENNICK_SYMBOL_EXPORT __declspec(dllexport)
#  define FENNICK_SYMBOL_IMPORT __declspec(dllimport)
#else
#  define FENNICK_CDECL
#  define FENNICK_SYMBOL_EXPORT __attribute__((visibility("default")))
#  define FENNICK_SYMBOL_IMPORT
#endif

#endif /* FENNICK_CALLCONV_H */
