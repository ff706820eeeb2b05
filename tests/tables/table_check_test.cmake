# Runs the configure's check of the tables (cmake/api_tables.cmake) on
# copies of the two tables and their .def files, each case with one change,
# and checks that the untouched copies pass and that every changed one stops
# the configure with the lines that name the difference.
#
#   cmake -DSOURCE_DIR=<repository> -DWORK_DIR=<scratch folder> -P table_check_test.cmake
set(copied_files corapi/corapi_ops.h corapi/corapi.def exports/export_table.h exports/fennick.def)
set(failures "")

# check_case(<name> <file or ""> <text> <replacement> <expected or "">)
#
# Replaces <text> by <replacement> in the copy of <file> and runs the check:
# with an empty <expected> it must pass, else fail with output matching it
# (whitespace folded to single spaces, since CMake wraps its messages).
function(check_case name file text replacement expected)
  set(root ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${root})
  foreach(copied IN LISTS copied_files)
    configure_file(${SOURCE_DIR}/${copied} ${root}/${copied} COPYONLY)
  endforeach()
  if(file)
    file(READ ${root}/${file} original)
    string(REPLACE "${text}" "${replacement}" changed "${original}")
    if(changed STREQUAL original)
      message(FATAL_ERROR "case ${name}: the text to change is not in ${file}")
    endif()
    file(WRITE ${root}/${file} "${changed}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -Dfennick_source_root=${root} -P ${SOURCE_DIR}/cmake/api_tables.cmake
    WORKING_DIRECTORY ${root} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REGEX REPLACE "[ \t\r\n]+" " " output "${output}")
  if(expected STREQUAL "")
    if(NOT status EQUAL 0)
      set(failures "${failures}\n  ${name}: the check failed: ${output}" PARENT_SCOPE)
    endif()
  elseif(status EQUAL 0)
    set(failures "${failures}\n  ${name}: the check passed" PARENT_SCOPE)
  elseif(NOT output MATCHES "${expected}")
    set(failures "${failures}\n  ${name}: the check said: ${output}" PARENT_SCOPE)
  else()
    message(STATUS "ok: ${name}")
  endif()
endfunction()

check_case(unchanged "" "" "" "")
check_case(operation_size corapi/corapi.def "CorXferStart@8" "CorXferStart@12"
  "list other operations: only in the table: CorXferStart@8 only in the .def: CorXferStart@12")
check_case(operation_not_in_table corapi/corapi_ops.h "  X(XferStop, 4, (CORHANDLE hXfer), (hXfer)) \\\n" ""
  "list other operations: only in the .def: CorXferStop@4")
check_case(operation_order corapi/corapi.def "    CorXferStop@4\n    CorXferStart@8" "    CorXferStart@8\n    CorXferStop@4"
  "list other operations: the same ones, in another order")
check_case(export_not_in_def exports/fennick.def "    ztGenieAcquireStatus\n" ""
  "list other exports: only in the table: ztGenieAcquireStatus")
check_case(export_name exports/export_table.h "X(_ztGenieOrder," "X(ztGenieOrder,"
  "list other exports: only in the table: ztGenieOrder only in the .def: _ztGenieOrder")

if(failures)
  message(FATAL_ERROR "the table check let a difference through or stopped without one:${failures}")
endif()
