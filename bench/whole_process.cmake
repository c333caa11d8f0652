# Programs of the whole-process figures (bench/whole_process.py): the plain
# read-write-flush-rename baseline of one recorded event, and the minimal Qt tray program.
add_executable(whole_process_baseline ${CMAKE_CURRENT_LIST_DIR}/whole_process_baseline.cpp)
target_link_libraries(whole_process_baseline PRIVATE hakarin_warnings)
set_target_properties(whole_process_baseline PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
if(HAKARIN_GUI AND NOT WIN32)
  add_executable(min_tray ${CMAKE_CURRENT_LIST_DIR}/min_tray.cpp)
  target_link_libraries(min_tray PRIVATE Qt6::Widgets hakarin_warnings)
  set_target_properties(min_tray PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  # bench/first_frame.py: a program's start to its window's first painted frame.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(FIRST_FRAME_XCB REQUIRED IMPORTED_TARGET xcb)
  add_executable(first_frame ${CMAKE_CURRENT_LIST_DIR}/first_frame.cpp)
  target_link_libraries(first_frame PRIVATE PkgConfig::FIRST_FRAME_XCB hakarin_warnings)
  set_target_properties(first_frame PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
