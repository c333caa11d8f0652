# The Qt side of the platform layer: the notification-area icon, the power-off request,
# the stop requests of the operating system, the computer's sleep and the commands of
# later starts. One file per operating system where they differ.
if(WIN32)
  set(HAKARIN_QT_PLATFORM_SOURCES stop_signals_windows.cpp power_off_windows.cpp
      tray_protocol_windows.cpp instance_channel_windows.cpp window_frame_windows.cpp
      runtime_dir_windows.cpp sleep_watch_windows.cpp)
else()
  set(HAKARIN_QT_PLATFORM_SOURCES stop_signals_posix.cpp power_off_linux.cpp
      tray_protocol_unix.cpp instance_channel_dbus.cpp window_frame_unix.cpp
      runtime_dir_posix.cpp sleep_watch_linux.cpp)
endif()
add_library(hakarin_platform_qt STATIC
  stop_signals.h
  instance_channel.h
  status_notifier.cpp status_notifier.h
  tray_icon.cpp tray_icon.h
  tray_protocol.h
  power_off.h
  runtime_dir.h
  sleep_watch.h
  window_frame.h
  ${HAKARIN_QT_PLATFORM_SOURCES}
)
target_include_directories(hakarin_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
set_target_properties(hakarin_platform_qt PROPERTIES AUTOMOC ON)
target_link_libraries(hakarin_platform_qt PUBLIC hakarin_os Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus
                      PRIVATE hakarin_warnings)
if(WIN32)
  # ExitWindowsEx (user32) and the token privileges (advapi32).
  target_link_libraries(hakarin_platform_qt PRIVATE user32 advapi32)
else()
  # The window manager's frame of a window that is not shown yet (libxcb1-dev).
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
  target_link_libraries(hakarin_platform_qt PRIVATE PkgConfig::XCB)
endif()
