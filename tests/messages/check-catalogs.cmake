# SPDX-License-Identifier: MIT
# Holds the catalogs to the code's messages:
# - COMPLETE (the Spanish catalog) translates every message of TEMPLATE, the
#   messages that xgettext found in the code;
# - no catalog of CATALOGS has a message that the code no longer has;
# - every source file that calls translate() is one of LISTED, which xgettext reads;
# - MAN_CATALOG (the manual pages' Spanish) translates every paragraph of
#   MAN_TEMPLATE, the paragraphs that po4a found in the pages, and has no other.
# cmake -DMSGCMP=... -DTEMPLATE=... -DCOMPLETE=... -DCATALOGS=... -DSOURCE_DIR=...
#       -DLISTED=... -DMAN_TEMPLATE=... -DMAN_CATALOG=... -P check-catalogs.cmake
cmake_minimum_required(VERSION 3.25)

set(failures 0)

# catalog translates every entry of template (messages, or the pages' paragraphs).
function(require_translated catalog template what)
    execute_process(COMMAND ${MSGCMP} --no-fuzzy-matching ${catalog} ${template}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "${catalog} lacks the translations above${what}: "
                           "cmake --build BUILD --target update-po, then translate them")
    endif()
endfunction()

# Read the other way round: each entry of catalog must still be in template.
function(require_current catalog template gone)
    execute_process(COMMAND ${MSGCMP} --no-fuzzy-matching --use-untranslated --use-fuzzy
                            ${template} ${catalog}
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(SEND_ERROR "${catalog} has the ${gone}: "
                           "cmake --build BUILD --target update-po marks them obsolete")
    endif()
endfunction()

require_translated(${COMPLETE} ${TEMPLATE} "")
foreach(catalog IN LISTS CATALOGS)
    require_current(${catalog} ${TEMPLATE} "messages above that the code no longer has")
endforeach()
require_translated(${MAN_CATALOG} ${MAN_TEMPLATE} " of the manual pages")
require_current(${MAN_CATALOG} ${MAN_TEMPLATE} "paragraphs above that the pages no longer have")

# A file that calls translate() but is not listed would keep its messages out of
# the template, so the checks above could not see them.
foreach(folder IN ITEMS app behaviour form io panels port python qt_desktop text tools)
    file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.cpp
                                                     ${SOURCE_DIR}/${folder}/*.h
                                                     ${SOURCE_DIR}/${folder}/*.py)
    foreach(source IN LISTS sources)
        if(source STREQUAL "text/translate.h" OR source STREQUAL "python/lptport/_messages.py")
            continue()
        endif()
        file(STRINGS ${SOURCE_DIR}/${source} calls REGEX "(^|[^.>A-Za-z_])translate\\(")
        if(calls AND NOT source IN_LIST LISTED)
            message(SEND_ERROR "${source} calls translate() but is not in po/CMakeLists.txt's "
                               "translated_sources, so xgettext does not read it")
        endif()
    endforeach()
endforeach()
