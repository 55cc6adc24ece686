// SPDX-License-Identifier: MIT
#include "app/windows/form1_window.h"

#include "app/windows/dpi.h"
#include "app/windows/error_box.h"
#include "app/windows/twips_layout.h"
#include "app/windows/utf16_text.h"
#include "text/failure.h"
#include "text/translate.h"
#include "text/windows_error.h"
#include "text/windows_text.h"

#include <commctrl.h>

#include <algorithm>
#include <string>
#include <vector>

using form::ControlId;

namespace {

constexpr wchar_t ClassName[] = L"lptpanel.Form1";
constexpr UINT_PTR Timer1 = 1;
// An ordinary top-level window; nothing in it follows a change of size.
constexpr DWORD WindowStyle = WS_OVERLAPPEDWINDOW;

std::wstring textOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(control, text.data(), int(text.size()))));
    return text;
}

[[noreturn]] void failToOpen(const char* what) {
    const std::string why = lptio::windowsErrorText(GetLastError());
    throw lptio::Failure(lptio::Reason::WindowFailed,
                         lptio::translate("Cannot open the window: %1 failed (%2): restart "
                                          "Windows, and reinstall lptpanel if it persists",
                                          what, why));
}

struct ControlClass {
    const wchar_t* name;
    DWORD style;
    DWORD extendedStyle;
};

ControlClass classOf(const form::Control& control) {
    using form::ControlKind;
    switch (control.kind) {
    case ControlKind::PushButton:
        return {L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 0};
    case ControlKind::GroupFrame:
        return {L"BUTTON", BS_GROUPBOX, 0};
    case ControlKind::TextBox:
        return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, WS_EX_CLIENTEDGE};
    case ControlKind::Label:
        break;
    }
    const DWORD alignment = control.alignment == form::Alignment::Right    ? SS_RIGHT
                            : control.alignment == form::Alignment::Centre ? SS_CENTER
                                                                           : SS_LEFT;
    return {L"STATIC", alignment | SS_NOPREFIX, 0};
}

// The edit control's own procedure, the same for every text box.
WNDPROC editProcedure = nullptr;

} // namespace

int Form1Window::controlId(std::string_view name) {
    return controlId(form::control(name).id);
}

Form1Window::Form1Window(HINSTANCE instance, port::PortLibrary& port)
    : instance_(instance), behaviour_(*this, port) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
    windowClass.hIconSm = static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = ClassName;
    if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
        failToOpen("RegisterClassExW");
    }
    // Made at its final size and in its final font, where the system puts new
    // windows: no control is moved after it is made unless that place has
    // another DPI.
    const int dpi = dpi::forNewWindows();
    const Layout layout = layoutAt(dpi);
    font_ = layout.font;
    const SIZE size = windowSize(layout);
    window_ = CreateWindowExW(0, ClassName, toWide(form::Form1.caption).c_str(), WindowStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, size.cx, size.cy, nullptr, nullptr,
                              instance, this);
    if (!window_) {
        failToOpen("CreateWindowExW");
    }
    createControls(layout);
    if (const int actual = dpi::ofWindow(window_); actual != dpi) {
        placeControls(actual, nullptr);
    }
    formLoad();
}

Form1Window::~Form1Window() {
    if (window_) {
        DestroyWindow(window_);
    }
    DeleteObject(font_);
}

int Form1Window::run(int show) {
    ShowWindow(window_, show);
    UpdateWindow(window_);
    SetFocus(control(form::tabOrder().front()->id));
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_SYSCHAR && pressAccessKey(message.wParam)) {
            continue;
        }
        // Tab and Shift+Tab, as in a dialog box. The tick is no key: it goes
        // straight to the window, past a dialog manager that only passes it on.
        if (message.message == WM_TIMER || !IsDialogMessageW(window_, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return exitStatus_;
}

// The dialog manager would move the focus to the button first; like a click
// of the mouse that leaves the entry where it is, the key clicks the button
// and nothing else, on every press, held keys' repeats included.
bool Form1Window::pressAccessKey(WPARAM character) {
    for (const form::Control& control : form::Form1Controls) {
        const std::size_t mark = control.caption.find(u'&');
        if (control.kind != form::ControlKind::PushButton || mark + 1 >= control.caption.size()) {
            continue;
        }
        const auto upper = [](WPARAM key) {
            return reinterpret_cast<WPARAM>(CharUpperW(reinterpret_cast<LPWSTR>(key)));
        };
        if (upper(control.caption[mark + 1]) == upper(character)) {
            SendMessageW(window_, WM_COMMAND, MAKEWPARAM(controlId(control.id), BN_CLICKED),
                         reinterpret_cast<LPARAM>(this->control(control.id)));
            return true;
        }
    }
    return false;
}

// Each control is made at the bottom of the stack of those before it, so they
// are made in stacking order, as a dialog template's are: moving each there
// afterwards cost Wine a round trip to its server a control.
void Form1Window::createControls(const Layout& layout) {
    for (const form::Control* control : stackingOrder()) {
        const std::size_t i = form::indexOf(control->id);
        const ControlClass kind = classOf(*control);
        const RECT place = placeOf(*control, layout);
        controls_[i] =
            CreateWindowExW(kind.extendedStyle, kind.name, toWide(control->caption).c_str(),
                            WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | kind.style, place.left,
                            place.top, place.right - place.left, place.bottom - place.top, window_,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(FirstControlId + int(i))),
                            instance_, nullptr);
        if (!controls_[i]) {
            failToOpen("CreateWindowExW");
        }
        SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(layout.font), FALSE);
        if (control->kind == form::ControlKind::TextBox) {
            SendMessageW(controls_[i], EM_SETLIMITTEXT, TextLimit, 0);
            editProcedure = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
                controls_[i], GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(textBoxProcedure)));
        }
    }
}

// A long reason wraps, about as wide as the window.
void Form1Window::wrapNotesAt(int dpi) {
    if (tooltip_) {
        SendMessageW(tooltip_, TTM_SETMAXTIPWIDTH, 0, MulDiv(400, dpi, 96));
    }
}

// Made with the first note, which most runs never show: the tooltip control
// and COM cost a start-up most of its time beyond the controls themselves, and
// the boxes' accessible objects a look-up at every message they get.
void Form1Window::createNotes() {
    tooltip_ =
        CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                        WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
    if (!tooltip_) {
        failToOpen("CreateWindowExW");
    }
    wrapNotesAt(dpi::ofWindow(window_));
    for (const ControlId box : {ControlId::Text2, ControlId::Text3}) {
        described_[form::indexOf(box)].emplace(control(box));
    }
}

// The frames' children are drawn as the window's, so that every control
// reports to the window. Windows moves the focus in stacking order, so the
// controls that take the focus lie on top in tab-index order, each text box
// right under the label that names it (where screen readers look for its
// name), the other labels below them, and the frames under everything.
std::vector<const form::Control*> Form1Window::stackingOrder() {
    std::vector<const form::Control*> order;
    const auto add = [&](const form::Control& control) { // each control once
        if (std::find(order.begin(), order.end(), &control) == order.end()) {
            order.push_back(&control);
        }
    };
    for (const form::Control* control : form::tabOrder()) {
        if (control->heading) {
            add(form::control(*control->heading));
        }
        add(*control);
    }
    for (const form::ControlKind kind : {form::ControlKind::Label, form::ControlKind::GroupFrame}) {
        for (const form::Control& control : form::Form1Controls) {
            if (control.kind == kind) {
                add(control);
            }
        }
    }
    return order;
}

// The system's message font at dpi, and the grid grown by one factor until
// every text fits in it.
Form1Window::Layout Form1Window::layoutAt(int dpi) {
    const LOGFONTW fontDescription = dpi::messageFont(dpi);
    HFONT font = CreateFontIndirectW(&fontDescription);
    HDC dc = GetDC(nullptr);
    const HGDIOBJ previous = SelectObject(dc, font);
    const double scale = win32_form::fittingScale(dc, dpi);
    SelectObject(dc, previous);
    ReleaseDC(nullptr, dc);
    return {font, scale, dpi};
}

RECT Form1Window::placeOf(const form::Control& control, const Layout& layout) {
    return win32_form::toPixels(win32_form::inClientArea(control), layout.dpi, layout.scale);
}

SIZE Form1Window::windowSize(const Layout& layout) {
    const RECT client =
        win32_form::toPixels({0, 0, form::Form1.clientWidthTwips, form::Form1.clientHeightTwips},
                             layout.dpi, layout.scale);
    const RECT outer = dpi::windowForClient(client, WindowStyle, 0, layout.dpi);
    return {outer.right - outer.left, outer.bottom - outer.top};
}

// On a screen of another DPI: the same layout again, at that DPI.
void Form1Window::placeControls(int dpi, const RECT* suggested) {
    const Layout layout = layoutAt(dpi);
    for (std::size_t i = 0; i < form::Form1Controls.size(); ++i) {
        const RECT place = placeOf(form::Form1Controls[i], layout);
        SendMessageW(controls_[i], WM_SETFONT, reinterpret_cast<WPARAM>(layout.font), FALSE);
        MoveWindow(controls_[i], place.left, place.top, place.right - place.left,
                   place.bottom - place.top, FALSE);
    }
    DeleteObject(font_);
    font_ = layout.font;
    wrapNotesAt(dpi);
    const SIZE size = windowSize(layout);
    if (suggested) {
        SetWindowPos(window_, nullptr, suggested->left, suggested->top, size.cx, size.cy,
                     SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        SetWindowPos(window_, nullptr, 0, 0, size.cx, size.cy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    InvalidateRect(window_, nullptr, TRUE);
}

void Form1Window::formLoad() {
    behaviour_.load();
    SetTimer(window_, Timer1, UINT(form::Form1.timerPeriodMs), nullptr);
}

std::u16string Form1Window::text(ControlId control) const {
    if (const auto& given = given_[form::indexOf(control)]) {
        return *given;
    }
    return std::u16string(utf16View(textOf(this->control(control))));
}

// A text box tells of every change of its text (EN_CHANGE), so the text given
// to one stands for it until it changes: each tick compares the read boxes
// with it instead of asking them, four messages a tick.
void Form1Window::setText(ControlId control, std::u16string_view text) {
    auto& given = given_[form::indexOf(control)];
    given.reset();
    SetWindowTextW(this->control(control), toWide(text).c_str());
    if (form::control(control).kind == form::ControlKind::TextBox &&
        text.size() <= std::size_t(TextLimit)) {
        given = std::u16string(text);
    }
}

void Form1Window::setNote(ControlId box, const std::string& note) {
    std::wstring text = lptio::wideFromUtf8(note);
    if (!tooltip_) {
        if (text.empty()) {
            return; // no note was ever shown
        }
        createNotes();
    }
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control(box));
    tool.lpszText = text.data();
    SendMessageW(tooltip_, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    if (!text.empty()) {
        SendMessageW(tooltip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    described_[form::indexOf(box)]->setDescription(std::move(text));
}

void Form1Window::stopTimer() {
    KillTimer(window_, Timer1);
}

void Form1Window::reportFailure(const std::string& message) {
    showErrorBox(window_, message, toWide(form::Form1.caption));
}

void Form1Window::end(int exitStatus) {
    exitStatus_ = exitStatus;
    DestroyWindow(window_);
}

LRESULT CALLBACK Form1Window::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self =
            static_cast<Form1Window*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<Form1Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (self) {
            self->window_ = nullptr;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }
    return self ? self->handle(message, wParam, lParam)
                : DefWindowProcW(window, message, wParam, lParam);
}

// The edit control's limit holds for typing and pasting, not for WM_SETTEXT,
// which any program may send: a longer text is cut there too, before a
// character that needs two units rather than in its middle.
LRESULT CALLBACK Form1Window::textBoxProcedure(HWND box, UINT message, WPARAM wParam,
                                               LPARAM lParam) {
    if (message == WM_SETTEXT && lParam) {
        const auto* text = reinterpret_cast<const wchar_t*>(lParam);
        std::size_t length = 0;
        while (length <= std::size_t(TextLimit) && text[length]) {
            ++length;
        }
        if (length > std::size_t(TextLimit)) {
            length = std::size_t(TextLimit);
            if (IS_HIGH_SURROGATE(text[length - 1])) {
                --length;
            }
            const std::wstring kept(text, length);
            return CallWindowProcW(editProcedure, box, message, wParam,
                                   reinterpret_cast<LPARAM>(kept.c_str()));
        }
    }
    return CallWindowProcW(editProcedure, box, message, wParam, lParam);
}

LRESULT Form1Window::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) {
            const int index = LOWORD(wParam) - FirstControlId;
            if (index >= 0 && std::size_t(index) < given_.size()) {
                given_[std::size_t(index)].reset(); // typed, pasted or set by another program
            }
        }
        if (HIWORD(wParam) == BN_CLICKED) {
            const int id = LOWORD(wParam);
            if (id == controlId(ControlId::Command1)) {
                behaviour_.command1Click();
            } else if (id == controlId(ControlId::Command2)) {
                behaviour_.command2Click();
            }
        }
        return 0;
    case WM_TIMER:
        if (wParam == Timer1) {
            behaviour_.timer1Timer();
        }
        return 0;
    case WM_ACTIVATE:
        // Back to the control that had the focus when the window went inactive.
        if (LOWORD(wParam) == WA_INACTIVE) {
            focused_ = GetFocus();
        } else if (focused_ && IsWindow(focused_)) {
            SetFocus(focused_);
            return 0;
        }
        break;
    case WM_DPICHANGED:
        placeControls(HIWORD(wParam), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_CLOSE:
        // The close box ends the program without touching the port.
        behaviour_.closeBox();
        return 0;
    case WM_DESTROY:
        KillTimer(window_, Timer1);
        PostQuitMessage(exitStatus_);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}
