# The version that project() sets, carried into what ships: the public
# header's FENNICK_VERSION_* macros (a generated header beside fennick.h), the
# VERSIONINFO resource of Fennick.dll and the SONAME of libFennick.so.
set(FENNICK_GENERATED_INCLUDE_DIR ${CMAKE_BINARY_DIR}/include)
configure_file(${PROJECT_SOURCE_DIR}/include/fennick_version.h.in
  ${FENNICK_GENERATED_INCLUDE_DIR}/fennick_version.h @ONLY)

if(WIN32)
  enable_language(RC)
  configure_file(${PROJECT_SOURCE_DIR}/exports/fennick.rc.in ${CMAKE_BINARY_DIR}/fennick.rc @ONLY)
endif()

# fennick_apply_version(<target>): the version resource on Windows, the
# versioned file name and SONAME (libFennick.so.<major>) elsewhere.
function(fennick_apply_version target)
  if(WIN32)
    target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/fennick.rc)
  else()
    set_target_properties(${target} PROPERTIES
      VERSION ${PROJECT_VERSION}
      SOVERSION ${PROJECT_VERSION_MAJOR})
  endif()
endfunction()
