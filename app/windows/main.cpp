// SPDX-License-Identifier: MIT
#include "app/windows/form1_window.h"
#include "port/port_library.h"
#include "text/windows_text.h"

#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <string>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    port::PortLibrary portLibrary;
    try {
        Form1Window window(instance, portLibrary);
        return window.run(show);
    } catch (const std::exception& error) {
        MessageBoxW(nullptr, lptio::wideFromUtf8(error.what()).c_str(), L"Form1",
                    MB_OK | MB_ICONERROR);
    }
    return 1;
}
