# SPDX-License-Identifier: MIT
# Builds the MSI with wixl from a staged installation. CPack's External
# generator runs it on the tree it staged (cpack makes the zip, the NSIS
# installer and the MSI at once); the upgrade test runs it as
#   cmake -DBUILD_DIR=DIR -DSTAGE=DIR -DVERSION=X.Y.Z -DOUTPUT=FILE.msi -DWIXL=...
#         -DWXS=... -DICON=... -DUPGRADE_CODE=... -P msi.cmake
# which first installs the build into STAGE.
if(DEFINED CPACK_TEMPORARY_DIRECTORY)
    set(STAGE ${CPACK_TEMPORARY_DIRECTORY})
    set(VERSION ${CPACK_PACKAGE_VERSION})
    set(OUTPUT ${CPACK_TEMPORARY_DIRECTORY}/../${CPACK_LPTPANEL_MSI_NAME}.msi)
    set(WIXL ${CPACK_LPTPANEL_WIXL})
    set(WXS ${CPACK_LPTPANEL_WXS})
    set(ICON ${CPACK_LPTPANEL_ICON})
    set(UPGRADE_CODE ${CPACK_LPTPANEL_UPGRADE_CODE})
endif()
foreach(variable STAGE VERSION OUTPUT WIXL WXS ICON UPGRADE_CODE)
    if(NOT DEFINED ${variable})
        message(FATAL_ERROR "msi.cmake: ${variable} is not set: give it with -D${variable}=...")
    endif()
endforeach()

if(DEFINED BUILD_DIR)
    file(REMOVE_RECURSE ${STAGE})
    execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE}
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()

# One product code per version, the same each time that version is built: a
# rebuilt MSI is the same product, a new version a new one that the upgrade
# code ties to the older.
string(UUID product_code NAMESPACE ${UPGRADE_CODE} NAME "lptpanel ${VERSION}" TYPE SHA1 UPPER)
# wixl finds no source file by an absolute path, only relative to the folder
# it runs in.
get_filename_component(OUTPUT ${OUTPUT} ABSOLUTE)
file(RELATIVE_PATH icon_from_stage ${STAGE} ${ICON})
execute_process(
    COMMAND ${WIXL} --arch x86 --output ${OUTPUT}
            -D Stage=. -D Version=${VERSION} -D Icon=${icon_from_stage}
            -D UpgradeCode=${UPGRADE_CODE} -D ProductCode=${product_code}
            ${WXS}
    WORKING_DIRECTORY ${STAGE}
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "wixl failed (${result}) on ${WXS}: see its messages above")
endif()
set(CPACK_EXTERNAL_BUILT_PACKAGES ${OUTPUT})
