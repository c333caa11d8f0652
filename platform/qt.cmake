# The Qt side of the platform layer on Linux: the power-off request and the computer's
# sleep (logind), the stop requests of the operating system, the commands of later starts
# (session bus), the window manager's frame and the session's runtime directory.
add_library(hakarin_platform_qt STATIC
  stop_signals.h stop_signals_posix.cpp
  instance_channel.h instance_channel_dbus.cpp
  power_off.h power_off_linux.cpp
  runtime_dir.h runtime_dir_posix.cpp
  sleep_watch.h sleep_watch_linux.cpp
  window_frame.h window_frame_unix.cpp
)
target_include_directories(hakarin_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(hakarin_platform_qt PROPERTIES AUTOMOC ON)
target_link_libraries(hakarin_platform_qt PUBLIC hakarin_os Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus
                      PRIVATE hakarin_warnings)
# The window manager's frame of a window that is not shown yet (libxcb1-dev).
find_package(PkgConfig REQUIRED)
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_link_libraries(hakarin_platform_qt PRIVATE PkgConfig::XCB)
