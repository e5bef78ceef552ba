# A tool answers --help with its usage on standard output and exit 0, and an
# unknown option with its usage on standard error and exit 2.
# cmake -DPROGRAM=<tool> -P help_check.cmake
execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^usage: ")
  message(FATAL_ERROR "${PROGRAM} --help: exit ${rc}, output '${out}', errors '${err}'")
endif()
execute_process(COMMAND ${PROGRAM} --no-such-option RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "usage: ")
  message(FATAL_ERROR "${PROGRAM} --no-such-option: exit ${rc}, output '${out}', errors '${err}'")
endif()
