# The source files of the library, the camera simulator and the platform
# stand-in, each named once for every build that compiles them: the main
# build, the stress test's own build of the library and the fuzz project
# (tests/fuzz/, a project of its own).  A new file is added here, and only
# here.
#
# Each list holds absolute paths, so a project whose source folder is not the
# repository's can include this file as it is.  A list ending in _win32 or
# _posix holds the files of one system only; the list without the ending is
# common to both.

get_filename_component(fennick_source_root ${CMAKE_CURRENT_LIST_DIR} DIRECTORY)

# The library, one list per folder: each folder is a layer of its own
# (cmake/layers.cmake says which folders each may include).
set(fennick_core_sources
  core/callback_trace.cpp
  core/diagnostics.cpp
  core/fennick_assert.cpp
  core/field_settings.cpp
  core/genie.cpp
  core/host_callback.cpp
  core/layout_checks.cpp
  core/locks.cpp
  core/microclock.cpp
  core/slot.cpp
  core/slot_view.cpp
  core/trace.cpp)
set(fennick_camera_sources
  camera/contract_checks.cpp
  camera/corapi_trace.cpp
  camera/status_printer.cpp)
set(fennick_acquire_sources
  acquire/acquire_status.cpp
  acquire/delivery.cpp
  acquire/frame_wait.cpp
  acquire/live.cpp
  acquire/pending_frame.cpp
  acquire/program_camera.cpp
  acquire/single_frame.cpp
  acquire/trigger.cpp)
set(fennick_setup_sources
  setup/order.cpp
  setup/setup.cpp
  setup/slot_open_close.cpp
  setup/slot_release.cpp
  setup/teardown.cpp)
set(fennick_exports_sources
  exports/entry_points.cpp
  exports/export_checks.cpp
  exports/export_trace.cpp)

# The Win32 kernel services: the table of kernel calls the library makes
# through them, and on other systems our stand-in for the services.  The
# DLL's start-up is listed apart: it belongs to the DLL alone, never to the
# archive the test programs link.
set(fennick_platform_sources
  platform/kernel_calls.cpp)
set(fennick_platform_sources_posix
  platform/posix/events.cpp
  platform/posix/field_services.cpp
  platform/posix/performance_counter.cpp
  platform/posix/scheduling.cpp)
set(fennick_platform_sources_win32
  platform/win32/field_services.cpp)
set(fennick_dll_start_sources_win32
  platform/win32/dll_main.cpp)
# Loading a library at run time, for host programs of ours only (the
# library never does): fennick_module_loader.
set(fennick_module_loader_sources_win32
  platform/win32/module_loader.cpp)
set(fennick_module_loader_sources_posix
  platform/posix/module_loader.cpp)

# The camera simulator; the parts that differ by system, one file each, are
# where the library lies (for its configuration file) and the process-wide
# barrier and end-of-thread hook of its per-thread records.
set(fennick_sim_sources
  sim/sim_behaviour.cpp
  sim/sim_buffer.cpp
  sim/sim_config.cpp
  sim/sim_control.cpp
  sim/sim_device.cpp
  sim/sim_faults.cpp
  sim/sim_manager.cpp
  sim/sim_pattern.cpp
  sim/sim_state.cpp
  sim/sim_threads.cpp
  sim/sim_worker.cpp
  sim/sim_xfer.cpp)
set(fennick_sim_sources_win32
  sim/win32/sim_module_dir.cpp
  sim/win32/sim_os.cpp)
set(fennick_sim_sources_posix
  sim/posix/sim_module_dir.cpp
  sim/posix/sim_os.cpp)

foreach(fennick_source_list
    fennick_core_sources fennick_camera_sources fennick_acquire_sources fennick_setup_sources
    fennick_exports_sources
    fennick_platform_sources fennick_platform_sources_posix fennick_platform_sources_win32
    fennick_dll_start_sources_win32 fennick_module_loader_sources_win32 fennick_module_loader_sources_posix
    fennick_sim_sources fennick_sim_sources_win32 fennick_sim_sources_posix)
  list(TRANSFORM ${fennick_source_list} PREPEND ${fennick_source_root}/)
endforeach()
