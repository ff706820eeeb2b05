# The build's readings of the two tables written once: the camera library's
# operations (corapi/corapi_ops.h) and the library's exports
# (exports/export_table.h).  Each is checked against its .def here, at
# configure time, and the configure stops naming what differs; the traced
# call-site macros, which the preprocessor cannot make from the table, are
# written from it.
#
# Included by cmake/layers.cmake after cmake/sources.cmake (for
# fennick_source_root), so every project that builds the library reads the
# tables the same way.  It also runs as a script on a tree of copies
# (cmake -Dfennick_source_root=DIR -P api_tables.cmake), as tests/tables/
# does to show that the check stops at each kind of difference.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)
endif()

set(FENNICK_CORAPI_TABLE ${fennick_source_root}/corapi/corapi_ops.h)
set(FENNICK_CORAPI_DEF ${fennick_source_root}/corapi/corapi.def)
set(FENNICK_EXPORT_TABLE ${fennick_source_root}/exports/export_table.h)
set(FENNICK_EXPORT_DEF ${fennick_source_root}/exports/fennick.def)
# Re-configure when a table or a .def changes.
if(NOT CMAKE_SCRIPT_MODE_FILE)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${FENNICK_CORAPI_TABLE} ${FENNICK_CORAPI_DEF} ${FENNICK_EXPORT_TABLE} ${FENNICK_EXPORT_DEF})
endif()

# fennick_write_if_changed(<file> <text>)
#
# Writes a generated file only when its text changes, so that a new
# configure does not rebuild everything that depends on it.
function(fennick_write_if_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old_text)
    if(old_text STREQUAL text)
      return()
    endif()
  endif()
  file(WRITE ${file} "${text}")
endfunction()

# fennick_table_entries(<out> <file> <regex>)
#
# Sets <out> to the first capture of each match of <regex> in <file>, in
# order.  The file is read whole: a table's lines end in a backslash, which
# would join them as lines of a CMake list.
function(fennick_table_entries out file regex)
  file(READ ${file} text)
  string(REGEX MATCHALL "${regex}" matches "${text}")
  set(entries)
  foreach(match IN LISTS matches)
    string(REGEX MATCH "${regex}" entry "${match}")
    list(APPEND entries "${CMAKE_MATCH_1}")
  endforeach()
  set(${out} ${entries} PARENT_SCOPE)
endfunction()

# fennick_tables_agree(<what> <table> <table entries> <def> <def entries>)
#
# Stops the configure when the two lists differ, naming the entries only one
# of them holds, or saying the order differs.
function(fennick_tables_agree what table table_entries def def_entries)
  if(table_entries STREQUAL def_entries)
    return()
  endif()
  set(only_table ${table_entries})
  list(REMOVE_ITEM only_table ${def_entries})
  set(only_def ${def_entries})
  list(REMOVE_ITEM only_def ${table_entries})
  string(REPLACE ";" " " only_table "${only_table}")
  string(REPLACE ";" " " only_def "${only_def}")
  set(text "Fennick: ${table} and ${def} list other ${what}:")
  if(only_table)
    string(APPEND text "\n  only in the table: ${only_table}")
  endif()
  if(only_def)
    string(APPEND text "\n  only in the .def: ${only_def}")
  endif()
  if(NOT only_table AND NOT only_def)
    string(APPEND text "\n  the same ones, in another order")
  endif()
  message(FATAL_ERROR "${text}")
endfunction()

# The operations, each as Name@N: from the table (stem and bytes) and from
# the .def.
fennick_table_entries(fennick_corapi_table_stems ${FENNICK_CORAPI_TABLE} "\n[ \t]*X\\(([A-Za-z0-9]+), *[0-9]+,")
fennick_table_entries(fennick_corapi_table_bytes ${FENNICK_CORAPI_TABLE} "\n[ \t]*X\\([A-Za-z0-9]+, *([0-9]+),")
set(fennick_corapi_table_operations)
foreach(stem bytes IN ZIP_LISTS fennick_corapi_table_stems fennick_corapi_table_bytes)
  list(APPEND fennick_corapi_table_operations Cor${stem}@${bytes})
endforeach()
fennick_table_entries(fennick_corapi_def_operations ${FENNICK_CORAPI_DEF} "\n[ \t]+([A-Za-z0-9]+@[0-9]+)")
if(NOT fennick_corapi_table_operations)
  message(FATAL_ERROR "Fennick: no operations read from ${FENNICK_CORAPI_TABLE}")
endif()
fennick_tables_agree(operations ${FENNICK_CORAPI_TABLE} "${fennick_corapi_table_operations}"
  ${FENNICK_CORAPI_DEF} "${fennick_corapi_def_operations}")

# The exports, by name.
fennick_table_entries(fennick_export_table_names ${FENNICK_EXPORT_TABLE} "\n[ \t]*X\\(([A-Za-z0-9_]+),")
file(STRINGS ${FENNICK_EXPORT_DEF} fennick_export_def_lines)
set(fennick_export_def_names)
set(fennick_in_exports FALSE)
foreach(line IN LISTS fennick_export_def_lines)
  if(line MATCHES "^EXPORTS")
    set(fennick_in_exports TRUE)
  elseif(fennick_in_exports AND line MATCHES "^[ \t]+([A-Za-z0-9_]+)[ \t]*$")
    list(APPEND fennick_export_def_names ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT fennick_export_table_names)
  message(FATAL_ERROR "Fennick: no exports read from ${FENNICK_EXPORT_TABLE}")
endif()
fennick_tables_agree(exports ${FENNICK_EXPORT_TABLE} "${fennick_export_table_names}"
  ${FENNICK_EXPORT_DEF} "${fennick_export_def_names}")

# The traced call-site macros of camera/corapi_trace.h, one per operation,
# in a folder the library's layers from camera/ up see.
set(fennick_camera_generated_dir ${CMAKE_BINARY_DIR}/generated/camera)
set(fennick_traced_calls "/* Written by the build from corapi/corapi_ops.h: each operation called by\n * the library's sources goes through FENNICK_TRACED (corapi_trace.h). */\n")
foreach(stem bytes IN ZIP_LISTS fennick_corapi_table_stems fennick_corapi_table_bytes)
  if(bytes EQUAL 0)
    string(APPEND fennick_traced_calls "#define Cor${stem}() FENNICK_TRACED(Cor${stem})\n")
  else()
    string(APPEND fennick_traced_calls "#define Cor${stem}(...) FENNICK_TRACED(Cor${stem}, __VA_ARGS__)\n")
  endif()
endforeach()
fennick_write_if_changed(${fennick_camera_generated_dir}/corapi_traced_calls.h "${fennick_traced_calls}")
