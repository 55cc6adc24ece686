// SPDX-License-Identifier: MIT
#include "app/windows/error_box.h"
#include "app/windows/form1_window.h"
#include "app/windows/utf16_text.h"
#include "behaviour/form1_behaviour.h"
#include "form/form1_table.h"
#include "port/io_dll_guard_win32.h"
#include "port/port_library.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // A call into io.dll that faults or never returns: the same report, from
    // the guard's thread while the window's own stays stuck in the call, so
    // owned by no window and in front of the frozen one.
    port::platform::setIoDllReporter([](const lptio::Failure& failure) {
        showErrorBox(nullptr, failure.what(), toWide(form::Form1.caption),
                     MB_SETFOREGROUND | MB_TOPMOST);
    });
    port::PortLibrary portLibrary;
    try {
        Form1Window window(instance, portLibrary);
        return window.run(show);
    } catch (...) {
        // The window did not open: the same report as the window's own, without it.
        showErrorBox(nullptr, behaviour::currentFailureText(), toWide(form::Form1.caption));
    }
    return 1;
}
