# Compiles the core's sources the way a packager's Release build does (-O3, every warning an
# error) without linking, so that a warning only the optimiser raises fails the test suite too.
# The compilers run side by side: execute_process starts every COMMAND at once.
file(GLOB_RECURSE _files ${SOURCE_DIR}/src/base/*.cpp ${SOURCE_DIR}/src/catalogue/*.cpp
     ${SOURCE_DIR}/src/multirom/*.cpp ${SOURCE_DIR}/src/linker/*.cpp ${SOURCE_DIR}/src/rom/*.cpp)
separate_arguments(_warnings UNIX_COMMAND "${WARNINGS}")
set(_commands)
foreach(_f ${_files})
  list(APPEND _commands COMMAND ${COMPILER} -std=c++20 -O3 -DNDEBUG ${_warnings} -Werror
                                -I${SOURCE_DIR}/src -c ${_f} -o /dev/null)
endforeach()
execute_process(${_commands} RESULTS_VARIABLE _results ERROR_VARIABLE _err)
foreach(_rc ${_results})
  if(NOT _rc EQUAL 0)
    message(FATAL_ERROR "The core does not build warning-free at -O3:\n${_err}")
  endif()
endforeach()
