# Checks with ldd that PROGRAM loads the libCorAPI.so at WANT and no other:
# a suite that picked up the simulator would test the wrong library.
#
#   cmake -DPROGRAM=<program> -DWANT=<path of the libCorAPI.so> -P check_linked_corapi.cmake
execute_process(COMMAND ldd ${PROGRAM} OUTPUT_VARIABLE ldd_output RESULT_VARIABLE ldd_result)
if(NOT ldd_result EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed:\n${ldd_output}")
endif()
string(REGEX MATCHALL "libCorAPI[^ \t]* => [^ \t\n]+" corapi_lines "${ldd_output}")
list(LENGTH corapi_lines corapi_count)
if(NOT corapi_count EQUAL 1)
  message(FATAL_ERROR "${PROGRAM} loads ${corapi_count} libCorAPI libraries:\n${ldd_output}")
endif()
string(REGEX REPLACE ".* => " "" corapi_path "${corapi_lines}")
file(REAL_PATH "${corapi_path}" corapi_real)
file(REAL_PATH "${WANT}" want_real)
if(NOT corapi_real STREQUAL want_real)
  message(FATAL_ERROR "${PROGRAM} loads ${corapi_real}, not ${want_real}")
endif()
message(STATUS "${PROGRAM} loads ${corapi_real}")
