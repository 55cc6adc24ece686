# SPDX-License-Identifier: MIT
# Run by CPack after each generator: the zip's file times set to the source's
# date and its extra time and owner fields dropped (strip-nondeterminism), so
# that two builds of the same sources give the same zip.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.zip$")
        execute_process(COMMAND ${CPACK_LPTPANEL_STRIP_NONDETERMINISM} --type zip
                                --timestamp ${CPACK_LPTPANEL_SOURCE_DATE} ${package}
                        COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
