# Builds a probe that includes a header its layer must not see. The test passes only when the
# compiler refuses the probe for not finding that header: a probe that compiles, or that fails
# for another reason, fails the test.
#   cmake -D BUILD_DIR=... -D PROBE=<target> -D HEADER=<folder/Name.h> -D SOURCE_DIR=... -P this
if(NOT EXISTS "${SOURCE_DIR}/${HEADER}")
    message(FATAL_ERROR "${HEADER} is not in the source tree, so not finding it proves nothing")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${BUILD_DIR}" --target "${PROBE}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REPLACE "." "\\." header "${HEADER}")
if(result EQUAL 0)
    message(FATAL_ERROR "${PROBE} compiled: its layer sees ${HEADER}")
elseif(NOT output MATCHES "${header}: No such file or directory|'${header}' file not found")
    message(FATAL_ERROR "${PROBE} failed, but not for want of ${HEADER}:\n${output}")
endif()
