# Checks that the library's own code makes every kernel call through the
# table of kernel calls (platform/kernel_calls.h), never straight: a direct
# call would escape the tests that fail kernel calls on purpose.
#
#   cmake -DSOURCE_DIR=<repository> "-DLIBRARY_DIRS=core;camera;..." -P check_kernel_calls.cmake
#
# LIBRARY_DIRS are the library's folders above the platform layer, the one
# folder whose code makes the calls themselves.
set(library_dirs ${LIBRARY_DIRS})
if(NOT library_dirs)
  message(FATAL_ERROR "check_kernel_calls.cmake: LIBRARY_DIRS names no folder")
endif()
set(services CreateEventA ResetEvent SetEvent WaitForSingleObject CloseHandle Sleep SwitchToThread
             QueryPerformanceFrequency QueryPerformanceCounter
             CreateFileA WriteFile MoveFileExA OutputDebugStringA GetCurrentThreadId GetLocalTime
             GetModuleFileNameA GetModuleHandleExA
             FieldFileOpenAppend FieldFileWrite FieldFileClose FieldFileReplace FieldDebuggerWrite
             FieldCurrentThreadId FieldLocalTime FieldLibraryFolder)
list(JOIN services "|" service_pattern)
set(found "")
set(checked 0)
foreach(dir IN LISTS library_dirs)
  file(GLOB sources ${SOURCE_DIR}/${dir}/*.cpp ${SOURCE_DIR}/${dir}/*.h)
  foreach(source IN LISTS sources)
    math(EXPR checked "${checked} + 1")
    file(STRINGS ${source} lines)
    foreach(line IN LISTS lines)
      # A call is the bare name followed by its argument list; the table's
      # calls carry the prefix Kernel and are not matched.
      if(line MATCHES "(^|[^A-Za-z0-9_])(${service_pattern})[ \t]*\\(")
        string(APPEND found "\n  ${source}: ${line}")
      endif()
    endforeach()
  endforeach()
endforeach()
if(checked EQUAL 0)
  message(FATAL_ERROR "no library sources found under ${SOURCE_DIR}")
endif()
if(NOT found STREQUAL "")
  message(FATAL_ERROR "kernel calls made straight, not through the table:${found}")
endif()
message(STATUS "${checked} library files make every kernel call through the table")
