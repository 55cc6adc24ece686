# SPDX-License-Identifier: MIT
# GoogleTest from Debian's sources, built with the build's own compiler (and its
# sanitizers), for the toolkit-free tests that both editions run.
set(LPTPANEL_GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest's source tree")
set(INSTALL_GTEST OFF)
set(BUILD_GMOCK OFF)
add_subdirectory(${LPTPANEL_GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL
                 SYSTEM)
# Its code is not ours to keep free of warnings.
set_target_properties(gtest gtest_main PROPERTIES COMPILE_OPTIONS "-w")
