# SPDX-License-Identifier: MIT
# CPack's settings for one generator at a time.
if(CPACK_GENERATOR STREQUAL "ZIP")
    # The zip's one folder is lptpanel-VERSION; the zip keeps its -win32 name.
    set(CPACK_PACKAGING_INSTALL_PREFIX /lptpanel-${CPACK_PACKAGE_VERSION})
endif()
