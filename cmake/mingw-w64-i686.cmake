# SPDX-License-Identifier: MIT
# Cross-builds the Windows edition on Debian with MinGW-w64's 32-bit compiler:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake
# 32-bit because a program can load only a DLL of its own width, and the io.dll
# that users have is 32-bit. The posix thread model gives C++'s std::mutex and
# std::thread; the win32 one does not. Its winpthreads imports GetTickCount64,
# which XP lacks: the build puts a slot of its own in place of that import
# (io/windows_xp_imports.cpp).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(LPTPANEL_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${LPTPANEL_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LPTPANEL_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LPTPANEL_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LPTPANEL_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
