# How Fennick.dll binds to the camera library's CorAPI.dll.
#
# On 32-bit Windows a stdcall operation is known by three names, and a DLL
# exports whichever its build chose: the plain name (CorManOpen, a DLL built
# from a .def file, as the Win32 API is), mingw's decorated name
# (CorManOpen@0) or MSVC's (_CorManOpen@0).  The loader matches names
# exactly, so Fennick.dll must import the form the vendor's DLL exports.
# Every caller's objects refer to the decorated symbol (_CorManOpen@0); the
# import library decides which name lands in Fennick.dll's import table.
#
#   FENNICK_CORAPI_NAMES       plain (default), mingw or msvc: the import
#                              library is made by dlltool from corapi/corapi.def
#   FENNICK_CORAPI_IMPORT_LIB  path of the vendor's own import library; when
#                              set, Fennick.dll links it instead
#
# Generated files are written with fennick_write_if_changed (api_tables.cmake).
#
# Elsewhere (Linux, or a 64-bit build, where names carry no decoration)
# Fennick links the CorAPI target as it is.

set(FENNICK_CORAPI_FORMS plain mingw msvc)

set(FENNICK_CORAPI_NAMES plain CACHE STRING
    "Names under which Fennick.dll imports the camera library's operations: plain (CorManOpen), mingw (CorManOpen@0) or msvc (_CorManOpen@0)")
set_property(CACHE FENNICK_CORAPI_NAMES PROPERTY STRINGS ${FENNICK_CORAPI_FORMS})
set(FENNICK_CORAPI_IMPORT_LIB "" CACHE FILEPATH
    "The vendor's import library for CorAPI.dll; when set, Fennick.dll links it and FENNICK_CORAPI_NAMES is not used")

# True where the three names differ: stdcall decoration exists on 32-bit
# Windows only.
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(FENNICK_CORAPI_DECORATED TRUE)
else()
  set(FENNICK_CORAPI_DECORATED FALSE)
endif()

# fennick_corapi_check_form(<form>)
#
# Stops the configure with the choices when <form> is not a naming.
function(fennick_corapi_check_form form)
  if(NOT form IN_LIST FENNICK_CORAPI_FORMS)
    message(FATAL_ERROR "Fennick: '${form}' is not a CorAPI naming; use one of ${FENNICK_CORAPI_FORMS}")
  endif()
endfunction()

# fennick_corapi_operations(<out>)
#
# Sets <out> to the operations of corapi/corapi.def, each as "Name@N".
function(fennick_corapi_operations out)
  file(STRINGS ${FENNICK_CORAPI_DEF} lines REGEX "^[ \t]+[A-Za-z]+@[0-9]+[ \t]*$")
  set(operations)
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    list(APPEND operations ${line})
  endforeach()
  set(${out} ${operations} PARENT_SCOPE)
endfunction()

# fennick_corapi_name(<out> <Name@N> <form>)
#
# Sets <out> to the operation's name in <form> (plain, mingw or msvc).
function(fennick_corapi_name out decorated form)
  if(form STREQUAL "plain")
    string(REGEX REPLACE "@[0-9]+$" "" name ${decorated})
  elseif(form STREQUAL "mingw")
    set(name ${decorated})
  elseif(form STREQUAL "msvc")
    set(name _${decorated})
  else()
    fennick_corapi_check_form(${form})
  endif()
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# fennick_corapi_export_def(<file> FORMS <form>... [OMIT <Name@N>...] [EXTRA <line>...])
#
# Writes a .def that exports each operation (but those omitted) under every
# form given, each an alias of the function the compiler named Name@N, and
# then the extra lines.
function(fennick_corapi_export_def file)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "FORMS;OMIT;EXTRA")
  fennick_corapi_operations(operations)
  set(text "; Written by the build from corapi/corapi.def: export names (${arg_FORMS}).\nEXPORTS\n")
  foreach(decorated IN LISTS operations)
    if(decorated IN_LIST arg_OMIT)
      continue()
    endif()
    foreach(form IN LISTS arg_FORMS)
      fennick_corapi_name(name ${decorated} ${form})
      if(name STREQUAL decorated)
        string(APPEND text "    ${decorated}\n")
      else()
        string(APPEND text "    ${name} = ${decorated}\n")
      endif()
    endforeach()
  endforeach()
  foreach(line IN LISTS arg_EXTRA)
    string(APPEND text "    ${line}\n")
  endforeach()
  fennick_write_if_changed(${file} "${text}")
endfunction()

# fennick_corapi_import_library(<form> <out-target>)
#
# Makes, with dlltool, an import library whose symbols are the decorated
# ones every caller refers to and whose imports name CorAPI.dll's
# operations in <form>, and sets <out-target> to an interface target that
# links it.  Plain names need dlltool's -k (ld's own --out-implib is wrong
# for them); MSVC names are given to dlltool as an import name (==).
function(fennick_corapi_import_library form out_target)
  fennick_corapi_check_form(${form})
  set(target fennick_corapi_import_${form})
  set(${out_target} ${target} PARENT_SCOPE)
  if(TARGET ${target})
    return()
  endif()
  if(NOT CMAKE_DLLTOOL)
    message(FATAL_ERROR "Fennick: dlltool not found; it makes the import library of CorAPI.dll")
  endif()
  set(dir ${CMAKE_BINARY_DIR}/corapi-import)
  set(library ${dir}/libCorAPI-${form}.a)
  set(def ${FENNICK_CORAPI_DEF})
  set(kill_at)
  if(form STREQUAL "plain")
    set(kill_at -k)
  elseif(form STREQUAL "msvc")
    fennick_corapi_operations(operations)
    set(def ${dir}/corapi-msvc.def)
    set(text "; Written by the build from corapi/corapi.def: MSVC import names.\nLIBRARY CorAPI.dll\nEXPORTS\n")
    foreach(decorated IN LISTS operations)
      string(APPEND text "    ${decorated} == _${decorated}\n")
    endforeach()
    fennick_write_if_changed(${def} "${text}")
  endif()
  add_custom_command(OUTPUT ${library}
    COMMAND ${CMAKE_DLLTOOL} ${kill_at} -d ${def} -D CorAPI.dll -l ${library}
    DEPENDS ${def}
    COMMENT "Making the ${form}-name import library of CorAPI.dll"
    VERBATIM)
  add_custom_target(${target}_file DEPENDS ${library})
  add_library(${target} INTERFACE)
  target_link_libraries(${target} INTERFACE ${library})
  add_dependencies(${target} ${target}_file)
endfunction()

# fennick_link_corapi(<target>)
#
# Links <target> (the DLL) to the camera library as the settings say.
function(fennick_link_corapi target)
  if(NOT FENNICK_CORAPI_DECORATED)
    target_link_libraries(${target} PRIVATE CorAPI)
  elseif(FENNICK_CORAPI_IMPORT_LIB)
    if(NOT EXISTS ${FENNICK_CORAPI_IMPORT_LIB})
      message(FATAL_ERROR "Fennick: FENNICK_CORAPI_IMPORT_LIB names ${FENNICK_CORAPI_IMPORT_LIB}, which does not exist")
    endif()
    message(STATUS "Fennick: Fennick.dll links the camera library's import library ${FENNICK_CORAPI_IMPORT_LIB}")
    target_link_libraries(${target} PRIVATE ${FENNICK_CORAPI_IMPORT_LIB})
  else()
    fennick_corapi_import_library(${FENNICK_CORAPI_NAMES} import_target)
    message(STATUS "Fennick: Fennick.dll imports CorAPI.dll's operations by ${FENNICK_CORAPI_NAMES} names")
    target_link_libraries(${target} PRIVATE ${import_target})
  endif()
endfunction()

# fennick_corapi_add_aliases(<target>)
#
# Gives the simulator's DLL the plain and MSVC names of every operation
# beside mingw's, which its dllexport marks already give, so that a
# Fennick.dll of any naming binds to it.
function(fennick_corapi_add_aliases target)
  if(FENNICK_CORAPI_DECORATED)
    set(def ${CMAKE_BINARY_DIR}/corapi-import/corapi-sim-aliases.def)
    fennick_corapi_export_def(${def} FORMS plain msvc)
    target_sources(${target} PRIVATE ${def})
  endif()
endfunction()
