# Runs PROGRAM on FOLDER and passes only when it exits with status 1 (a
# crash or a pass both fail).
execute_process(COMMAND ${PROGRAM} ${FOLDER} RESULT_VARIABLE result)
if(NOT result STREQUAL "1")
  message(FATAL_ERROR "${PROGRAM} ${FOLDER} gave ${result}, not 1")
endif()
