/* Compile-time checks that the public header declares every export of the
 * table (export_table.h) with the table's parameters, cdecl and returning
 * an int32_t, so the header, the table and, through the configure's check,
 * fennick.def name the same functions. */
#include <type_traits>

#include "export_table.h"
#include "fennick.h"

#define FENNICK_CHECK_EXPORT(name, parameters)                                        \
  static_assert(std::is_same_v<decltype(&name), int32_t(FENNICK_CDECL *) parameters>, \
                "fennick.h declares " #name " otherwise than export_table.h");
FENNICK_EXPORT_TABLE(FENNICK_CHECK_EXPORT)
#undef FENNICK_CHECK_EXPORT
