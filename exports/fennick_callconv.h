/* Calling conventions of the library's two faces.
 *
 * FENNICK_CDECL is the convention of the eight exports and of the host's
 * completion callback; COR_CALL is the convention of the camera library's
 * operations and of the transfer callback it calls.  FENNICK_SYMBOL_EXPORT
 * and FENNICK_SYMBOL_IMPORT mark a function as defined in, or taken from, a
 * shared library.  This header is the one place outside platform/ that knows
 * which system it is built for, so a vendor header that says otherwise
 * changes one line here.  Hosts include it through fennick.h: it depends on
 * nothing and compiles as C89, C99 and C++.
 */
#ifndef FENNICK_CALLCONV_H
#define FENNICK_CALLCONV_H

#if defined(_WIN32)
#  define FENNICK_CDECL __cdecl
#  if defined(_M_IX86) || defined(__i386__)
#    define COR_CALL __stdcall
#  else
#    define COR_CALL
#  endif
#  define FENNICK_SYMBOL_EXPORT __declspec(dllexport)
#  define FENNICK_SYMBOL_IMPORT __declspec(dllimport)
#else
#  define FENNICK_CDECL
#  define COR_CALL
#  define FENNICK_SYMBOL_EXPORT __attribute__((visibility("default")))
#  define FENNICK_SYMBOL_IMPORT
#endif

#endif /* FENNICK_CALLCONV_H */
