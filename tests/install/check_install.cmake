# cmake -DBUILD_DIR=... -DPREFIX=... -DGOLDEN=<path without .in/.out> -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

include(GNUInstallDirs)
foreach(f ${CMAKE_INSTALL_BINDIR}/endow ${CMAKE_INSTALL_MANDIR}/man1/endow.1)
  if(NOT EXISTS ${PREFIX}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()

file(READ ${PREFIX}/${CMAKE_INSTALL_MANDIR}/man1/endow.1 page)
if(NOT page MATCHES "\\.SH SYNOPSIS" OR page MATCHES "@PROJECT_VERSION@")
  message(FATAL_ERROR "the manual page is not the configured endow.1")
endif()

execute_process(COMMAND ${PREFIX}/${CMAKE_INSTALL_BINDIR}/endow
                INPUT_FILE ${GOLDEN}.in OUTPUT_FILE ${PREFIX}/session.out
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "installed endow exited with ${status}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${PREFIX}/session.out ${GOLDEN}.out
                RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "installed endow: output differs from ${GOLDEN}.out")
endif()
