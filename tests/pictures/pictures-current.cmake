# cmake -DTOOL=brumvel-mkpicture -DSOURCE=repository -DSCRATCH=folder -P pictures-current.cmake
# Every picture in the tree is what the tool draws today, byte for byte, and the tool draws every
# picture there is: none was edited or added by hand.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${SCRATCH})
execute_process(COMMAND ${TOOL} ${SCRATCH} RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${TOOL} failed: ${rc}")
endif()
file(GLOB_RECURSE made RELATIVE ${SCRATCH} ${SCRATCH}/*)
file(GLOB_RECURSE kept RELATIVE ${SOURCE} ${SOURCE}/packaging/icons/* ${SOURCE}/resources/*.jpg
     ${SOURCE}/resources/*.png ${SOURCE}/resources/*.ico ${SOURCE}/resources/*.xpm
     ${SOURCE}/resources/*.svg)
foreach(file IN LISTS made)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SCRATCH}/${file}
                            ${SOURCE}/${file} RESULT_VARIABLE differs)
    if(differs)
        message(SEND_ERROR "${file} is not what ${TOOL} draws: run it on the repository root")
    endif()
endforeach()
foreach(file IN LISTS kept)
    if(NOT file IN_LIST made)
        message(SEND_ERROR "${file} is not drawn by ${TOOL}")
    endif()
endforeach()
list(LENGTH made count)
message(STATUS "${count} pictures as drawn")
