# Runs one fuzz target with a temporary folder of its own and fails when the run fails or
# leaves anything behind there: fuzz targets clean up after themselves.
file(REMOVE_RECURSE ${TMP})
file(MAKE_DIRECTORY ${TMP})
separate_arguments(_args UNIX_COMMAND "${ARGS}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${TMP} ${FUZZER} ${_args}
                RESULT_VARIABLE _rc)
file(GLOB _left ${TMP}/* ${TMP}/.*)
file(REMOVE_RECURSE ${TMP})
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${FUZZER} failed (${_rc})")
endif()
if(_left)
  message(FATAL_ERROR "${FUZZER} left files behind: ${_left}")
endif()
