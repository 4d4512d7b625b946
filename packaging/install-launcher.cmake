# Run by `cmake --install`: writes bin/Songbook from launcher.sh.in, naming the data folder and
# the program by their paths relative to bin/, and installs it. Needs BRUMVEL_BINDIR,
# BRUMVEL_DATA_DIR, BRUMVEL_PROGRAM (absolute, without DESTDIR) and BRUMVEL_STAGED.
foreach(part DATA_DIR PROGRAM)
    file(RELATIVE_PATH relative "${BRUMVEL_BINDIR}" "${BRUMVEL_${part}}")
    # Single quotes for the shell; a quote inside is closed, escaped and reopened.
    string(REPLACE "'" "'\\''" relative "${relative}")
    set(BRUMVEL_LAUNCH_${part} "'${relative}'")
endforeach()
configure_file("${CMAKE_CURRENT_LIST_DIR}/launcher.sh.in" "${BRUMVEL_STAGED}/Songbook" @ONLY)
file(INSTALL DESTINATION "${BRUMVEL_BINDIR}" TYPE PROGRAM FILES "${BRUMVEL_STAGED}/Songbook")
