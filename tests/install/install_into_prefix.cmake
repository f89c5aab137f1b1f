# Installs the build into PREFIX, a folder made anew, as "cmake --install" does for a user, then puts
# in place of bin/JOV_Indexes the copy of the program whose recorded prefix is PREFIX: the program
# built for users records the configured prefix, so installed here it would not know itself as
# installed. The copy differs from it by that record alone.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()
file(COPY_FILE ${PROGRAM} ${PREFIX}/${BINDIR}/JOV_Indexes)
