# Runs a host program the way a user would, and judges what it did: its
# exit status, optionally a line it must print on standard error, and
# optionally a second program that checks what the first one left behind.
#
#   cmake -DRUN=<program|args...> [-DEMULATOR=<cmd|args...>] -DWORK_DIR=<dir>
#         [-DCOPY=<file|...>] [-DCONFIG=<file>] [-DSIM_CONFIG=<settings>]
#         [-DLIBRARY_PATH_IS_WORK_DIR=ON] [-DEXPECT_EXIT=<n>]
#         [-DEXPECT_STDOUT=<regex>] [-DREJECT_STDOUT=<regex>] [-DEXPECT_STDERR=<regex>]
#         [-DCHECK=<program|args...>]
#         -P run_host.cmake
#
# Lists are separated by '|' (a ';' would be split by add_test).  WORK_DIR is
# emptied first and is the working directory of both programs; COPY files go
# into it (their contents, never a symbolic link), CONFIG is copied into it
# as the simulator's corsim.cfg.  RUN and
# CHECK are run through EMULATOR when one is given (wine for Windows builds).
# The simulator's environment variable CORSIM_CONFIG is SIM_CONFIG, with
# each '|' a ';', or unset, whatever the caller's environment held; with
# LIBRARY_PATH_IS_WORK_DIR the Linux loader looks in WORK_DIR first.
cmake_minimum_required(VERSION 3.25)

# Expected texts come with each ';' spelled @SEMICOLON@, for the same reason.
foreach(text_var EXPECT_STDOUT REJECT_STDOUT EXPECT_STDERR)
  if(DEFINED ${text_var})
    string(REPLACE "@SEMICOLON@" ";" ${text_var} "${${text_var}}")
  endif()
endforeach()
foreach(list_var RUN EMULATOR COPY CHECK)
  if(DEFINED ${list_var})
    string(REPLACE "|" ";" ${list_var} "${${list_var}}")
  endif()
endforeach()
if(DEFINED SIM_CONFIG)
  string(REPLACE "|" ";" sim_config "${SIM_CONFIG}")
  set(ENV{CORSIM_CONFIG} "${sim_config}")
else()
  unset(ENV{CORSIM_CONFIG})
endif()
if(LIBRARY_PATH_IS_WORK_DIR)
  set(ENV{LD_LIBRARY_PATH} "${WORK_DIR}")
endif()
if(NOT DEFINED EXPECT_EXIT)
  set(EXPECT_EXIT 0)
endif()
if(NOT DEFINED WORK_DIR)
  message(FATAL_ERROR "run_host.cmake: WORK_DIR is required")
endif()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
foreach(file IN LISTS COPY)
  get_filename_component(name "${file}" NAME)
  configure_file("${file}" "${WORK_DIR}/${name}" COPYONLY)
endforeach()
if(DEFINED CONFIG)
  configure_file("${CONFIG}" "${WORK_DIR}/corsim.cfg" COPYONLY)
endif()

execute_process(COMMAND ${EMULATOR} ${RUN}
  WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE run_exit
  OUTPUT_VARIABLE run_out
  ERROR_VARIABLE run_err)
message("--- standard output of ${RUN}:\n${run_out}--- standard error:\n${run_err}---")
if(NOT "${run_exit}" STREQUAL "${EXPECT_EXIT}")
  message(FATAL_ERROR "exit status ${run_exit}, expected ${EXPECT_EXIT}")
endif()
if(DEFINED EXPECT_STDOUT AND NOT run_out MATCHES "${EXPECT_STDOUT}")
  message(FATAL_ERROR "standard output does not match: ${EXPECT_STDOUT}")
endif()
if(DEFINED REJECT_STDOUT AND run_out MATCHES "${REJECT_STDOUT}")
  message(FATAL_ERROR "standard output matches what it must not: ${REJECT_STDOUT}")
endif()
if(DEFINED EXPECT_STDERR AND NOT run_err MATCHES "${EXPECT_STDERR}")
  message(FATAL_ERROR "standard error does not match: ${EXPECT_STDERR}")
endif()

if(DEFINED CHECK)
  execute_process(COMMAND ${EMULATOR} ${CHECK}
    WORKING_DIRECTORY "${WORK_DIR}"
    RESULT_VARIABLE check_exit
    OUTPUT_VARIABLE check_out
    ERROR_VARIABLE check_err)
  message("--- check:\n${check_out}${check_err}---")
  if(NOT check_exit EQUAL 0)
    message(FATAL_ERROR "the check failed (exit status ${check_exit})")
  endif()
endif()
