# SPDX-License-Identifier: MIT
# The Debian package, made by CPack's DEB generator: packaging/CMakeLists.txt
# includes this on every platform but Windows.

set(LPTPANEL_CONTACT "lptpanel developers <maintainers@lptpanel.invalid>")

# /usr/share/doc/lptpanel/copyright in Debian's machine-readable form, its
# licence text taken from LICENSE so that the two never differ.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
string(REGEX REPLACE "^.*Copyright \\(c\\) ([^\n]*)\n\n" "" license_terms "${license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _ "${license}")
set(copyright_holders ${CMAKE_MATCH_1})
string(STRIP "${license_terms}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: lptpanel\n"
     "Upstream-Contact: ${LPTPANEL_CONTACT}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${copyright_holders}\n"
     "License: Expat\n"
     " ${license_terms}\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# A native package's changelog, compressed as Debian wants.
add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    COMMAND ${GZIP} -9nc ${CMAKE_CURRENT_SOURCE_DIR}/changelog > ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/changelog
    VERBATIM)
add_custom_target(debian_changelog ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lptpanel)
set(CPACK_PACKAGE_VENDOR "lptpanel developers")
set(CPACK_PACKAGE_CONTACT ${LPTPANEL_CONTACT})
# The synopsis; CPack puts it before the long description.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "set a parallel port's data lines and watch its status lines")
# One text line a line; a blank line separates paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "lptpanel drives the first parallel port (LPT1) of a PC from one small
window. Type an 8-bit pattern such as 00000010 and write it: the byte lands
on the port's eight data lines, and its decimal value is shown. Ten times a
second the port's status lines are read and shown in binary and in decimal.
A second button sets every data line low and quits.

It is meant for wiring LEDs, relays and switches to the port, and for
teaching with one. It needs no root: a user in group lp reaches the port
through the kernel's ppdev driver.

Machines without a parallel port run the same program on a virtual port
(lptpanel-virtual), whose lines the lptsim command shows and sets, and
the lptboard window shows as lamps and sets with switches.

The lptport command drives the same port from a shell or a script: it
writes bytes and timed sequences to the data lines, reads and watches the
status lines, waits for a switch and sends trigger pulses.")
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Stripped as Debian's dh_strip does, also without the .comment and .note sections,
# which only name the compiler. Runs after the binaries' own install rules.
set(stripped bin/$<TARGET_FILE_NAME:lptpanel> bin/$<TARGET_FILE_NAME:lptsim>
    bin/$<TARGET_FILE_NAME:lptboard> bin/$<TARGET_FILE_NAME:lptport>
    ${LPTPANEL_PRIVATE_LIBDIR}/$<TARGET_FILE_NAME:io>
    ${LPTPANEL_PRIVATE_LIBDIR}/virtual/$<TARGET_FILE_NAME:io_virtual_library>)
install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
        foreach(file ${stripped})
            execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
                                    \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/\${file}\"
                            COMMAND_ERROR_IS_FATAL ANY)
        endforeach()
    endif()")
# No -dbgsym package: the symbols of a RelWithDebInfo build stay in its build tree.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE OFF)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${LPTPANEL_LIBRARY_DIR})
# Loaded at run time, so dpkg-shlibdeps cannot see them: Qt's platform plugins, and
# its SVG icon engine, without which the theme's scalable icon does not load; and
# python3 for the Python module lptport.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6, python3")
# Debian's default desktop is Wayland; Qt reaches it with this plugin.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")
# CPack adds ldconfig to postinst and postrm for any library below /usr/lib; the
# port libraries are private to the program, so the scripts go again.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/deb-without-ldconfig.cmake)
