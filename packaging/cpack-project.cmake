# Read by cpack before it builds a package. The package's bytes depend on the time stamps it
# records, which follow SOURCE_DATE_EPOCH when it is set: when it is not, it is set here to the
# time of the source's last commit, so two packages of the same source are the same file.
# CPACK_BRUMVEL_SOURCE_DIR, CPACK_BRUMVEL_GIT and CPACK_BRUMVEL_RELEASE_EPOCH come from the
# build's configuration.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25) # cpack reads this file under the oldest rules otherwise
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
    set(epoch "")
    if(CPACK_BRUMVEL_GIT)
        # Only the source's own history: a source tree unpacked inside another checkout has none.
        execute_process(COMMAND "${CPACK_BRUMVEL_GIT}" rev-parse --show-toplevel
                        WORKING_DIRECTORY "${CPACK_BRUMVEL_SOURCE_DIR}"
                        OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE
                        RESULT_VARIABLE status ERROR_QUIET)
        if(status EQUAL 0)
            file(REAL_PATH "${top}" top)
            file(REAL_PATH "${CPACK_BRUMVEL_SOURCE_DIR}" source)
            if(top STREQUAL source)
                execute_process(COMMAND "${CPACK_BRUMVEL_GIT}" log -1 --format=%ct
                                WORKING_DIRECTORY "${CPACK_BRUMVEL_SOURCE_DIR}"
                                OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
                                RESULT_VARIABLE status ERROR_QUIET)
                if(NOT status EQUAL 0 OR NOT epoch MATCHES "^[0-9]+$")
                    set(epoch "")
                endif()
            endif()
        endif()
    endif()
    if(epoch STREQUAL "")
        # Not a checkout: the release's own date, as the changelog gives it.
        set(epoch "${CPACK_BRUMVEL_RELEASE_EPOCH}")
    endif()
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
cmake_policy(POP)
