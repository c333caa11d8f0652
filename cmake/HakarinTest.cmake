# hakarin_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib... [LABELS l...] [ENV VAR=value...])
# One helper registers every GoogleTest suite with CTest, so each suite is built and run the same way.

# A cross build has no GoogleTest for its target installed: it compiles Debian's
# googletest sources (package googletest) with the cross compiler, which gives the same
# GTest::gtest, GTest::gtest_main and GTest::gmock targets as an installed GoogleTest.
if(HAKARIN_TESTS AND CMAKE_CROSSCOMPILING AND NOT TARGET GTest::gtest)
  set(HAKARIN_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(${HAKARIN_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

function(hakarin_add_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT CMAKE_CROSSCOMPILING)
    find_package(GTest REQUIRED)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main hakarin_warnings)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  # Under a cross build CTest runs the target through CMAKE_CROSSCOMPILING_EMULATOR (Wine).
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(CMAKE_CROSSCOMPILING)
    # The shut-down test (tests/platform) ends every program of the Wine prefix, so it
    # closes the session: CTest runs it after all the suites. Under Wine every suite runs
    # on an emulated desktop.
    set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED hakarin_wine_session)
    list(APPEND T_LABELS desktop)
  endif()
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  set_property(TEST ${T_NAME} APPEND PROPERTY ENVIRONMENT "HAKARIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
               "HAKARIN_BUILD_DIR=${CMAKE_BINARY_DIR}" ${T_ENV})
endfunction()
