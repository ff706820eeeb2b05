# The library's folders as layers, and the build of the library from them.
#
# The folders are layers, lowest first.  A folder's sources may include the
# headers of their own folder and of every folder before it in this list,
# never of a folder after it: each layer compiles as an object library whose
# include path holds exactly those folders, so an include that reaches up
# does not compile.  This list is the one place the allowed includes are
# written.
#
#   platform  the Win32 kernel services, the table of kernel calls and our
#             stand-in for the services (built on its own, fennick_platform,
#             because the tests of the services link it alone)
#   core      the library's record, its locks, the host's callback, the clock
#   camera    the library's side of the camera library: its traced calls
#             and its status printer
#   acquire   taking frames: single, live, triggered, and their delivery
#   setup     set-up, the camera order and teardown
#   exports   the exported functions, thin calls into setup and acquire:
#             the top layer, which nothing includes
#
# Below every layer lie two folders that depend on nothing of ours and that
# every layer may include: the public headers (include/: fennick.h,
# fennick_callconv.h, and the fennick_version.h the build writes) and the
# camera library's contract (corapi/).  Nothing outside the library sees the
# layers' folders unless it links fennick_internal_headers, the one target
# for code that reaches inside.
set(fennick_layer_folders platform core camera acquire setup exports)

include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
# The tables of operations and exports, checked against their .def files,
# and the traced call-site macros written from the first.
include(${CMAKE_CURRENT_LIST_DIR}/api_tables.cmake)

# The folders beneath every layer: the public headers, where the build
# writes fennick_version.h (FENNICK_GENERATED_INCLUDE_DIR, which every
# including project sets), and the camera library's contract.
set(fennick_public_include_dirs ${fennick_source_root}/include ${FENNICK_GENERATED_INCLUDE_DIR}
  ${fennick_source_root}/corapi)

# fennick_add_library_archive(<name> [SHARED_READY] [LIBS <targets>...]
#                             [DEFINITIONS <defs>...] [OPTIONS <flags>...])
#
# Compiles the library, one object library <name>_<layer> per layer above
# platform, and archives every object in the static library <name>.  Sets
# <name>_layers in the caller to the object libraries: a shared library or
# program that links them directly gets every object, where the archive
# gives only those something refers to.  SHARED_READY compiles the objects
# for a shared library too: position-independent, with their symbols hidden
# unless the public header marks them for export, as they are in a Windows
# DLL.  DEFINITIONS and OPTIONS apply to every source of the library; LIBS
# (the platform layer, the camera library) are linked after the archive
# wherever it is linked.
function(fennick_add_library_archive name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "SHARED_READY" "" "LIBS;DEFINITIONS;OPTIONS")
  set(layer_targets)
  set(visible_dirs)
  foreach(layer IN LISTS fennick_layer_folders)
    list(APPEND visible_dirs ${fennick_source_root}/${layer})
    if(layer STREQUAL "camera")
      list(APPEND visible_dirs ${fennick_camera_generated_dir})
    endif()
    # The platform layer is fennick_platform, built once for every archive.
    if(layer STREQUAL "platform")
      continue()
    endif()
    set(target ${name}_${layer})
    add_library(${target} OBJECT ${fennick_${layer}_sources})
    target_include_directories(${target} PRIVATE ${visible_dirs} ${fennick_public_include_dirs})
    # The exports are defined here; hosts see them as imports.  The
    # library's own sources call the camera library traced
    # (camera/corapi_trace.h), and corapi.h alone refuses to compile in them.
    target_compile_definitions(${target} PRIVATE FENNICK_BUILDING FENNICK_LIBRARY_SOURCE ${arg_DEFINITIONS})
    target_compile_options(${target} PRIVATE ${arg_OPTIONS})
    if(arg_SHARED_READY)
      set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
      if(NOT WIN32)
        set_target_properties(${target} PROPERTIES
          CXX_VISIBILITY_PRESET hidden
          VISIBILITY_INLINES_HIDDEN ON)
      endif()
    endif()
    list(APPEND layer_targets ${target})
  endforeach()

  add_library(${name} STATIC)
  target_link_libraries(${name} PRIVATE ${layer_targets} ${arg_LIBS})
  # Code linked with the archive calls the exports as the library's own
  # functions, not as imports from a DLL.
  target_compile_definitions(${name} INTERFACE FENNICK_BUILDING)
  set(${name}_layers ${layer_targets} PARENT_SCOPE)
endfunction()

# fennick_add_internal_headers(<name>)
#
# An interface target that gives every folder of the library and the public
# headers to the tests, benchmarks and the fuzz target that reach internals.
function(fennick_add_internal_headers name)
  add_library(${name} INTERFACE)
  foreach(layer IN LISTS fennick_layer_folders)
    target_include_directories(${name} INTERFACE ${fennick_source_root}/${layer})
  endforeach()
  target_include_directories(${name} INTERFACE ${fennick_camera_generated_dir})
  target_include_directories(${name} INTERFACE ${fennick_public_include_dirs})
endfunction()
