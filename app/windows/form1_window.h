// SPDX-License-Identifier: MIT
#pragma once

#include "form/form1_table.h"
#include "panels/status_read_log.h"

#include <windows.h>

#include <array>

namespace port {
class PortLibrary;
}

// The program's one window, rendered from the control table with native
// controls: the write panel on the left, the read panel on the right, the
// reset-and-exit button, and the timer that polls the status lines.
class Form1Window {
public:
    // Control ids: the table's index from here, clear of IDOK and IDCANCEL,
    // which the dialog manager sends for Enter and Esc.
    static constexpr int FirstControlId = 100;
    static int controlId(std::string_view name);

    Form1Window(HINSTANCE instance, port::PortLibrary& port);
    ~Form1Window();
    Form1Window(const Form1Window&) = delete;
    Form1Window& operator=(const Form1Window&) = delete;

    // Shows the window and serves its events until the program ends; gives
    // the exit status.
    int run(int show);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    struct Layout {
        HFONT font;
        double scale;
        int dpi;
    };
    static Layout layoutAt(int dpi);
    static RECT placeOf(const form::Control& control, const Layout& layout);
    static SIZE windowSize(const Layout& layout);

    void createControls(const Layout& layout);
    bool pressAccessKey(WPARAM character);
    void placeControls(int dpi, const RECT* suggested);
    void stackControls();

    void formLoad();
    void command1Click();
    void command2Click();
    void timer1Timer();

    template <typename Handler> void runHandler(Handler handler);
    void endProgram(int exitStatus);

    HWND control(std::string_view name) const;

    HINSTANCE instance_;
    port::PortLibrary& port_;
    HWND window_ = nullptr;
    HFONT font_ = nullptr;
    HWND focused_ = nullptr;
    std::array<HWND, form::Form1Controls.size()> controls_{};
    panels::StatusReadLog statusReadLog_;
    bool ended_ = false;
    int exitStatus_ = 0;
};
