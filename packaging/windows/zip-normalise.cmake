# SPDX-License-Identifier: MIT
# Run by CPack after each generator: the zip's file times set to the source's
# date and its extra time and owner fields dropped (strip-nondeterminism), so
# that two builds of the same sources give the same zip. A zip's times are local
# ones: they are written as UTC's, whatever the build's time zone.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
        execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
                                ${CPACK_LPTPANEL_STRIP_NONDETERMINISM} --type zip
                                --timestamp ${CPACK_LPTPANEL_SOURCE_DATE} ${package}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
