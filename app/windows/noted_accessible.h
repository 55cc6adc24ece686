// SPDX-License-Identifier: MIT
#pragma once

#include <windows.h>

#include <string>

// A control's accessible description of the program's own, as screen readers
// ask for it through MSAA (and UI Automation through MSAA): the control
// answers WM_GETOBJECT with the system's own accessible object for it, with
// that one property replaced. The way every Windows from XP on, and Wine,
// serve; annotations through IAccPropServices are not served by Wine.
class NotedAccessible {
public:
    // Subclasses control for as long as it lives; no description at first.
    explicit NotedAccessible(HWND control);
    // Gives the control back its own procedure if it still lives.
    ~NotedAccessible();
    NotedAccessible(const NotedAccessible&) = delete;
    NotedAccessible& operator=(const NotedAccessible&) = delete;

    // "" gives back the system's own description.
    void setDescription(std::wstring description);

private:
    static LRESULT CALLBACK procedure(HWND control, UINT message, WPARAM wParam, LPARAM lParam);

    HWND control_;
    WNDPROC original_;
    std::wstring description_;
};
