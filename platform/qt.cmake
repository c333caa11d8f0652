if(WIN32)
  set(HAKARIN_QT_PLATFORM_SOURCES stop_signals_windows.cpp)
else()
  set(HAKARIN_QT_PLATFORM_SOURCES stop_signals_posix.cpp)
endif()
add_library(hakarin_platform_qt STATIC stop_signals.h ${HAKARIN_QT_PLATFORM_SOURCES})
target_include_directories(hakarin_platform_qt PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(hakarin_platform_qt PUBLIC hakarin_os Qt6::Core Qt6::Gui Qt6::Widgets Qt6::DBus
                      PRIVATE hakarin_warnings)
