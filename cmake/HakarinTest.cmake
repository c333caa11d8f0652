# hakarin_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS l...] [ENV VAR=value...]
#                  [TIMEOUT seconds] [FIXTURES_REQUIRED f...] [SERIAL])
# One helper registers every GoogleTest suite with CTest, so each suite is built and run the
# same way. Each case of a suite is a CTest test of its own, named SUITE.Case.test
# (`ctest -R core_tests` runs the suite, `ctest -R 'core_tests.LogFile.Reads'` a case); the
# cases are listed when CTest starts (under Wine the prefix exists only then). SERIAL: the
# cases run alone, for those that find windows by their titles.
include(GoogleTest)

# A cross build has no GoogleTest for its target installed: it compiles Debian's
# googletest sources (package googletest) with the cross compiler, which gives the same
# GTest::gtest, GTest::gtest_main and GTest::gmock targets as an installed GoogleTest.
if(HAKARIN_TESTS AND CMAKE_CROSSCOMPILING AND NOT TARGET GTest::gtest)
  set(HAKARIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HAKARIN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

function(hakarin_add_test)
  cmake_parse_arguments(T "SERIAL" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS;ENV;FIXTURES_REQUIRED" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(WIN32)
    # The case list read from standard output with LF line ends, as on Linux.
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/binary_stdout_windows.cpp)
  endif()
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main hakarin_warnings)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(CMAKE_CROSSCOMPILING)
    # The shut-down test (tests/platform) ends every program of the Wine prefix, so it
    # closes the session: CTest runs it after all the suites. Under Wine every suite runs
    # on an emulated desktop.
    list(APPEND T_FIXTURES_REQUIRED hakarin_wine_session)
    list(APPEND T_LABELS desktop)
  endif()
  # Under a cross build CTest lists and runs the cases through CMAKE_CROSSCOMPILING_EMULATOR
  # (Wine).
  gtest_discover_tests(${T_NAME} TEST_PREFIX ${T_NAME}. DISCOVERY_MODE PRE_TEST NO_PRETTY_VALUES
                       DISCOVERY_TIMEOUT 120 TEST_LIST ${T_NAME}_CASES)
  # The properties of every case, set once the cases are known (a file CTest reads after the
  # list; written here so that the generator expressions of the environment are resolved).
  set(props "ENVIRONMENT [==[HAKARIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};HAKARIN_BUILD_DIR=${CMAKE_BINARY_DIR}")
  foreach(e IN LISTS T_ENV)
    string(APPEND props ";${e}")
  endforeach()
  string(APPEND props "]==]")
  if(T_LABELS)
    string(APPEND props " LABELS [==[${T_LABELS}]==]")
  endif()
  if(T_FIXTURES_REQUIRED)
    string(APPEND props " FIXTURES_REQUIRED [==[${T_FIXTURES_REQUIRED}]==]")
  endif()
  if(T_TIMEOUT)
    string(APPEND props " TIMEOUT ${T_TIMEOUT}")
  endif()
  if(T_SERIAL)
    string(APPEND props " RUN_SERIAL TRUE")
  endif()
  set(props_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_properties.cmake)
  file(GENERATE OUTPUT ${props_file} CONTENT
"if(NOT DEFINED ${T_NAME}_CASES)
  message(FATAL_ERROR \"the cases of ${T_NAME} were not listed\")
endif()
foreach(t IN LISTS ${T_NAME}_CASES)
  set_tests_properties(\"\${t}\" PROPERTIES ${props})
endforeach()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${props_file})
endfunction()
