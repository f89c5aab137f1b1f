# Installs the build into PREFIX, a folder made anew, as "cmake --install --prefix" does for a user.
# The program installed there is the one built for users: it knows itself as installed by the data
# folder beside its own folder, not by the prefix the build was configured with.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "cmake --install into ${PREFIX} failed")
endif()
