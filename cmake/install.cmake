# Install rules: what `cmake --install build/<preset> --prefix P` puts in P,
# in four components (cmake --install ... --component C installs one):
#
#   runtime      Fennick.dll in bin/ (Windows), libFennick.so.<major>* in lib/
#   development  the public headers in include/, the import libraries (mingw's
#                and the MSVC-format Fennick.lib) and Fennick.def, the CMake
#                package and, on Linux, fennick.pc
#   simulator    the camera simulator's CorAPI library beside Fennick, its
#                control header in include/corsim/, its import libraries
#   aravis       (Linux) the Aravis-based CorAPI library in lib/fennick/aravis/
#   probe        corapi-probe, the site probe of the camera library, in bin/,
#                with its checks library (tools/corapi_probe/CMakeLists.txt)
#
# Installed libraries lose their debug sections: each one's debug
# information goes into <file>.debug beside it, linked by .gnu_debuglink.
# The tests of what an install holds are in tests/install/.

include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(FENNICK_SIM_INCLUDE_SUBDIR corsim)
set(FENNICK_INSTALL_SIM_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/${FENNICK_SIM_INCLUDE_SUBDIR})
set(FENNICK_INSTALL_ARAVIS_LIBDIR ${CMAKE_INSTALL_LIBDIR}/fennick/aravis)
set(FENNICK_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Fennick)

# ---------------------------------------------------------------------------
# fennick_install_split_debug(<target> <destination> <component>)
#
# After <target> is installed into <destination>, moves its debug information
# into a file beside it and strips the installed copy.  The build tree keeps
# its unstripped file, so tests and benchmarks see the same code with symbols.
function(fennick_install_split_debug target szDestination szComponent)
  install(CODE "
    set(szFile \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${szDestination}/$<TARGET_FILE_NAME:${target}>\")
    get_filename_component(szDir \"\${szFile}\" DIRECTORY)
    get_filename_component(szName \"\${szFile}\" NAME)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --only-keep-debug \"\${szName}\" \"\${szName}.debug\"
      WORKING_DIRECTORY \"\${szDir}\" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --strip-all \"--add-gnu-debuglink=\${szName}.debug\" \"\${szName}\"
      WORKING_DIRECTORY \"\${szDir}\" COMMAND_ERROR_IS_FATAL ANY)
    message(STATUS \"Split debug information: \${szFile}.debug\")
  " COMPONENT ${szComponent})
endfunction()

# fennick_install_library(<target> <library destination> <component> <development component>)
#
# The shared library goes to bin/ (a DLL) or <library destination> in
# <component>; the files only a host's build needs (a DLL's mingw import
# library in lib/, the unversioned libFennick.so link) go into <development
# component>.
function(fennick_install_library target szLibDestination szComponent szDevComponent)
  install(TARGETS ${target}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${szComponent}
    LIBRARY DESTINATION ${szLibDestination} COMPONENT ${szComponent} NAMELINK_COMPONENT ${szDevComponent}
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT ${szDevComponent})
  if(WIN32)
    fennick_install_split_debug(${target} ${CMAKE_INSTALL_BINDIR} ${szComponent})
  else()
    fennick_install_split_debug(${target} ${szLibDestination} ${szComponent})
  endif()
endfunction()

# ---------------------------------------------------------------------------
# Run paths.  The installed libFennick.so finds a camera library installed
# beside it ($ORIGIN) and never a folder of the build tree; LD_LIBRARY_PATH
# still wins, which is how a host picks the Aravis library.  The camera
# libraries need no run path of their own.
if(NOT WIN32)
  set_target_properties(Fennick PROPERTIES INSTALL_RPATH "$ORIGIN")
endif()

# ---------------------------------------------------------------------------
# MSVC-format import libraries, which MSVC's linker and lld-link read (they
# refuse mingw's libFennick.dll.a: its objects carry no SafeSEH marking).
# Fennick.lib is made from the .def of the exports; CorAPI.lib from the
# .def the linker writes of every simulator export.
set(FENNICK_MSVC_IMPLIBS)
if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
  find_program(FENNICK_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14)
  if(FENNICK_LLVM_DLLTOOL)
    set(FENNICK_MSVC_MACHINE i386)
    set(szFennickLib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/Fennick.lib)
    set(szCorApiDef ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/CorAPI.def)
    set(szCorApiLib ${CMAKE_ARCHIVE_OUTPUT_DIRECTORY}/CorAPI.lib)
    target_link_options(CorAPI PRIVATE "LINKER:--output-def,${szCorApiDef}")
    add_custom_command(OUTPUT ${szFennickLib}
      COMMAND ${FENNICK_LLVM_DLLTOOL} -m ${FENNICK_MSVC_MACHINE} -D Fennick.dll
              -d ${PROJECT_SOURCE_DIR}/exports/fennick.def -l ${szFennickLib}
      DEPENDS ${PROJECT_SOURCE_DIR}/exports/fennick.def
      COMMENT "MSVC-format import library Fennick.lib")
    add_custom_command(OUTPUT ${szCorApiLib}
      COMMAND ${FENNICK_LLVM_DLLTOOL} -m ${FENNICK_MSVC_MACHINE} -D CorAPI.dll -d ${szCorApiDef} -l ${szCorApiLib}
      DEPENDS CorAPI
      COMMENT "MSVC-format import library CorAPI.lib")
    add_custom_target(fennick_msvc_import_libs ALL DEPENDS ${szFennickLib} ${szCorApiLib})
    set(FENNICK_MSVC_IMPLIBS ${szFennickLib})
    set(FENNICK_SIM_MSVC_IMPLIB ${szCorApiLib})
  else()
    message(WARNING "Fennick: llvm-dlltool not found; no MSVC-format import libraries are made (install llvm)")
  endif()
endif()

# ---------------------------------------------------------------------------
# runtime and development: Fennick itself.
fennick_install_library(Fennick ${CMAKE_INSTALL_LIBDIR} runtime development)
install(FILES
    ${PROJECT_SOURCE_DIR}/include/fennick.h
    ${PROJECT_SOURCE_DIR}/include/fennick_callconv.h
    ${FENNICK_GENERATED_INCLUDE_DIR}/fennick_version.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/exports/fennick.def
    DESTINATION ${CMAKE_INSTALL_LIBDIR} RENAME Fennick.def COMPONENT development)
  install(FILES ${FENNICK_MSVC_IMPLIBS} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
endif()

# What the CMake package refers to, relative to the prefix.
if(WIN32)
  set(FENNICK_CFG_RUNTIME ${CMAKE_INSTALL_BINDIR}/Fennick.dll)
  set(FENNICK_CFG_SONAME "")
  set(FENNICK_CFG_GNU_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libFennick.dll.a)
  set(FENNICK_CFG_SIM_RUNTIME ${CMAKE_INSTALL_BINDIR}/CorAPI.dll)
  set(FENNICK_CFG_SIM_GNU_IMPLIB ${CMAKE_INSTALL_LIBDIR}/libCorAPI.dll.a)
  if(FENNICK_MSVC_IMPLIBS)
    set(FENNICK_CFG_MSVC_IMPLIB ${CMAKE_INSTALL_LIBDIR}/Fennick.lib)
    set(FENNICK_CFG_SIM_MSVC_IMPLIB ${CMAKE_INSTALL_LIBDIR}/CorAPI.lib)
  endif()
else()
  set(FENNICK_CFG_RUNTIME ${CMAKE_INSTALL_LIBDIR}/libFennick.so.${PROJECT_VERSION})
  set(FENNICK_CFG_SONAME libFennick.so.${PROJECT_VERSION_MAJOR})
  set(FENNICK_CFG_SIM_RUNTIME ${CMAKE_INSTALL_LIBDIR}/libCorAPI.so)
endif()
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/FennickConfig.cmake.in
  ${CMAKE_BINARY_DIR}/package/FennickConfig.cmake
  INSTALL_DESTINATION ${FENNICK_INSTALL_CMAKEDIR})
# A host of another major version, or of another pointer width, does not
# take this package.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/package/FennickConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/package/FennickConfig.cmake ${CMAKE_BINARY_DIR}/package/FennickConfigVersion.cmake
  DESTINATION ${FENNICK_INSTALL_CMAKEDIR} COMPONENT development)

if(NOT WIN32)
  # pkg-config files find the prefix from their own place.
  file(RELATIVE_PATH FENNICK_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/fennick.pc.in ${CMAKE_BINARY_DIR}/package/fennick.pc @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/fennick-simulator.pc.in
    ${CMAKE_BINARY_DIR}/package/fennick-simulator.pc @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/package/fennick.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)
  install(FILES ${CMAKE_BINARY_DIR}/package/fennick-simulator.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT simulator)
endif()

# ---------------------------------------------------------------------------
# simulator: where a host finds it in place of the camera library, beside
# Fennick.dll or libFennick.so, with its control header.
fennick_install_library(CorAPI ${CMAKE_INSTALL_LIBDIR} simulator simulator)
install(FILES ${PROJECT_SOURCE_DIR}/sim/corsim.h ${PROJECT_SOURCE_DIR}/corapi/corapi.h
  DESTINATION ${FENNICK_INSTALL_SIM_INCLUDEDIR} COMPONENT simulator)
if(FENNICK_SIM_MSVC_IMPLIB)
  install(FILES ${FENNICK_SIM_MSVC_IMPLIB} DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT simulator)
endif()

# ---------------------------------------------------------------------------
# aravis: the camera library on Aravis, in a folder of its own so that it
# never replaces the simulator by accident.
if(TARGET fennick_corapi_aravis)
  fennick_install_library(fennick_corapi_aravis ${FENNICK_INSTALL_ARAVIS_LIBDIR} aravis aravis)
endif()

# fennick_shipped builds everything the install rules take, and nothing
# else: scripts/package.sh builds only this.
add_custom_target(fennick_shipped)
add_dependencies(fennick_shipped Fennick CorAPI)
foreach(szShipped fennick_msvc_import_libs fennick_corapi_aravis)
  if(TARGET ${szShipped})
    add_dependencies(fennick_shipped ${szShipped})
  endif()
endforeach()
