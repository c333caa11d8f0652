# CLI11 and nlohmann/json: header-only libraries from Debian (libcli11-dev,
# nlohmann-json3-dev), used by hakarin-report and its tests.
#
# Their headers sit in /usr/include, which a cross build must not search (it holds the
# glibc headers, which would shadow the target's own). So the build tree gets a directory
# of links to just these two, and the target hakarin_header_libs puts that directory on
# the include path, in native and cross builds alike.
find_path(HAKARIN_CLI11_INCLUDE_DIR CLI/CLI.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
find_path(HAKARIN_JSON_INCLUDE_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH
          REQUIRED)
set(HAKARIN_HEADER_LIBS_DIR ${CMAKE_BINARY_DIR}/header_libs)
file(MAKE_DIRECTORY ${HAKARIN_HEADER_LIBS_DIR})
file(CREATE_LINK ${HAKARIN_CLI11_INCLUDE_DIR}/CLI ${HAKARIN_HEADER_LIBS_DIR}/CLI SYMBOLIC)
file(CREATE_LINK ${HAKARIN_JSON_INCLUDE_DIR}/nlohmann ${HAKARIN_HEADER_LIBS_DIR}/nlohmann SYMBOLIC)

add_library(hakarin_header_libs INTERFACE)
target_include_directories(hakarin_header_libs SYSTEM INTERFACE ${HAKARIN_HEADER_LIBS_DIR})
