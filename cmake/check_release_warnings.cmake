# Compiles every source the programs are built from (the core, the platform adapters, the
# console, the desktop program and the emulator module) the way a packager's Release build does
# (-O3, every warning an error) without linking, with each compiler given (g++ and clang), so
# that a warning only the optimiser raises fails the test suite too. SOURCES_FILE lists the
# sources, one per line; FLAGS the include folders and definitions they need; LAUNCHER (ccache,
# when there is one) keeps a rerun over unchanged sources quick; OBJECT_DIR takes the objects.
file(STRINGS ${SOURCES_FILE} _files)
separate_arguments(_warnings UNIX_COMMAND "${WARNINGS}")
separate_arguments(_flags UNIX_COMMAND "${FLAGS}")
set(_failures "")
file(MAKE_DIRECTORY ${OBJECT_DIR})
foreach(_compiler ${COMPILERS})
  # A few at a time: the desktop's sources are heavy, and execute_process starts every COMMAND
  # of one call at once.
  set(_batch)
  set(_n 0)
  list(LENGTH _files _count)
  foreach(_f ${_files})
    get_filename_component(_name ${_compiler} NAME)
    string(MD5 _key "${_f}")
    list(APPEND _batch COMMAND ${LAUNCHER} ${_compiler} -std=c++20 -O3 -DNDEBUG ${_warnings}
                       -Werror ${_flags} -I${SOURCE_DIR}/src -c ${_f}
                       -o ${OBJECT_DIR}/${_name}-${_key}.o)
    math(EXPR _n "${_n} + 1")
    math(EXPR _mod "${_n} % ${JOBS}")
    if(_mod EQUAL 0 OR _n EQUAL _count)
      execute_process(${_batch} RESULTS_VARIABLE _results ERROR_VARIABLE _err)
      foreach(_rc ${_results})
        if(NOT _rc EQUAL 0)
          string(APPEND _failures "${_compiler}:\n${_err}\n")
          break()
        endif()
      endforeach()
      set(_batch)
    endif()
  endforeach()
endforeach()
if(_failures)
  message(FATAL_ERROR "The programs' sources do not build warning-free at -O3:\n${_failures}")
endif()
