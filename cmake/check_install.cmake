# Installs the build into a new prefix and checks what landed there and that it works alone.
set(_prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${_prefix}
                RESULT_VARIABLE _rc OUTPUT_QUIET)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()
foreach(_f bin/veltor-cli share/veltor/brismenu.gbc share/veltor/VELTOR.INI
        share/man/man1/veltor-cli.1.gz share/bash-completion/completions/veltor-cli)
  if(NOT EXISTS ${_prefix}/${_f})
    message(FATAL_ERROR "not installed: ${_f}")
  endif()
endforeach()
# A program folder of its own, seeded from the installed share/veltor, builds an image.
execute_process(COMMAND ${MKROM} --demo ${_prefix}/roms OUTPUT_QUIET)
execute_process(COMMAND ${_prefix}/bin/veltor-cli --home ${_prefix}/home build
                        --out ${_prefix}/demo.gbc ${_prefix}/roms/cave_runner.gb
                RESULT_VARIABLE _rc OUTPUT_QUIET ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0 OR NOT EXISTS ${_prefix}/demo.gbc)
  message(FATAL_ERROR "the installed veltor-cli could not build an image: ${_err}")
endif()
file(REMOVE_RECURSE ${_prefix})
