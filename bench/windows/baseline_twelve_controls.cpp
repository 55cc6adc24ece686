// SPDX-License-Identifier: MIT
// A bare Win32 window with lptpanel's twelve controls in it (the same native
// classes, styles, captions and places, common controls 6 as lptpanel has them)
// and a 100 ms timer doing nothing: what Windows, or Wine, asks for the window
// alone, without its behaviour or its port.
#include "form/form1_table.h"

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace {

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

struct NativeClass {
    const wchar_t* name;
    DWORD style;
    DWORD extendedStyle;
};

NativeClass classOf(form::ControlKind kind) {
    switch (kind) {
    case form::ControlKind::PushButton:
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0};
    case form::ControlKind::GroupFrame:
        return {L"BUTTON", BS_GROUPBOX, 0};
    case form::ControlKind::TextBox:
        return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE};
    case form::ControlKind::Label:
        break;
    }
    return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
}

int pixels(int twips) {
    return MulDiv(twips, 96, 1440);
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    const INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = L"baseline";
    RegisterClassExW(&windowClass);
    HWND window = CreateWindowExW(0, L"baseline", L"Form1", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                  CW_USEDEFAULT, pixels(form::Form1.clientWidthTwips) + 16,
                                  pixels(form::Form1.clientHeightTwips) + 39, nullptr, nullptr,
                                  instance, nullptr);
    int id = 100;
    for (const form::Control& control : form::Form1Controls) {
        const NativeClass native = classOf(control.kind);
        const std::wstring caption(control.caption.begin(), control.caption.end());
        CreateWindowExW(native.extendedStyle, native.name, caption.c_str(),
                        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | native.style,
                        pixels(control.twips.left), pixels(control.twips.top),
                        pixels(control.twips.width), pixels(control.twips.height), window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id++)), instance, nullptr);
    }
    SetTimer(window, 1, 100, nullptr);
    ShowWindow(window, show);
    UpdateWindow(window);
    // The focus where lptpanel puts it: a text box with the focus keeps a caret blinking.
    SetFocus(GetDlgItem(window, 100 + int(form::indexOf(form::tabOrder().front()->id))));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    return 0;
}
