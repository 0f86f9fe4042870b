# libFuzzer targets need clang. They live in a build of their own (the core compiled again with
# AddressSanitizer and UndefinedBehaviorSanitizer) and each runs briefly as a test.
find_program(VELTOR_CLANGXX NAMES clang++ clang++-14)
if(NOT VELTOR_CLANGXX)
  message(STATUS "clang++ not found: fuzz targets are not built")
  return()
endif()
include(ExternalProject)
set(VELTOR_FUZZ_BIN ${CMAKE_BINARY_DIR}/fuzz-build)
ExternalProject_Add(veltor_fuzz
  SOURCE_DIR ${PROJECT_SOURCE_DIR}/fuzz
  BINARY_DIR ${VELTOR_FUZZ_BIN}
  CMAKE_ARGS -DCMAKE_CXX_COMPILER=${VELTOR_CLANGXX} -DCMAKE_BUILD_TYPE=RelWithDebInfo
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  USES_TERMINAL_BUILD ON)

set(VELTOR_FUZZ_SECONDS 5 CACHE STRING "How long each fuzz target runs as a test")
foreach(_target ${VELTOR_FUZZ_TARGETS})
  set(_work ${CMAKE_BINARY_DIR}/fuzz-work/${_target})
  file(MAKE_DIRECTORY ${_work})
  # New inputs go to the work folder; the committed corpus holds seeds and every input that once
  # failed, and runs first.
  add_test(NAME fuzz.${_target}
           COMMAND ${CMAKE_COMMAND} -DFUZZER=${VELTOR_FUZZ_BIN}/fuzz_${_target}
                   -DTMP=${CMAKE_BINARY_DIR}/fuzz-work/${_target}-tmp
                   "-DARGS=-max_total_time=${VELTOR_FUZZ_SECONDS} -max_len=8388613 -rss_limit_mb=4096 -print_final_stats=1 -artifact_prefix=${CMAKE_BINARY_DIR}/fuzz-work/${_target}- ${_work} ${PROJECT_SOURCE_DIR}/fuzz/corpus/${_target}"
                   -P ${PROJECT_SOURCE_DIR}/cmake/run_fuzz.cmake)
endforeach()
