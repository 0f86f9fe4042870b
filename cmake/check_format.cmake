# Fails when a C++ file of the project does not follow .clang-format.
file(GLOB_RECURSE _files
  ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*.cpp
  ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/fuzz/*.cpp ${SOURCE_DIR}/menu/*.c ${SOURCE_DIR}/menu/*.h)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run -Werror ${_files}
                RESULT_VARIABLE _rc ERROR_VARIABLE _err)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "Files not formatted (run scripts/format):\n${_err}")
endif()
