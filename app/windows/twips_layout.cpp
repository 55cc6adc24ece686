// SPDX-License-Identifier: MIT
#include "app/windows/twips_layout.h"

#include "app/windows/utf16_text.h"
#include "form/twips_grid.h"

#include <string>

namespace win32_form {

namespace {

using form::ControlKind;

SIZE textSize(HDC dc, std::u16string_view text, UINT format, int width = 0) {
    RECT box{0, 0, width, 0};
    std::wstring copy = toWide(text);
    DrawTextW(dc, copy.c_str(), int(copy.size()), &box, format | DT_CALCRECT);
    return {box.right - box.left, box.bottom - box.top};
}

// What the standard controls draw around their text, in pixels at 96 dpi.
struct Margins {
    int horizontal;
    int vertical;
};
Margins marginsOf(ControlKind kind) {
    switch (kind) {
    case ControlKind::PushButton:
        return {12, 6}; // the edge and the focus rectangle, each side
    case ControlKind::GroupFrame:
        return {16, 0}; // the caption stands inside the frame's corners
    case ControlKind::TextBox:
        return {0, 6}; // the sunken edge and the text's own margin
    default:
        return {0, 0};
    }
}

bool fits(HDC dc, int dpi, const form::Control& control, const RECT& room) {
    const int width = room.right - room.left;
    const int height = room.bottom - room.top;
    const Margins margins = marginsOf(control.kind);
    const int horizontal = MulDiv(margins.horizontal, dpi, 96);
    const int vertical = MulDiv(margins.vertical, dpi, 96);
    switch (control.kind) {
    case ControlKind::Label: {
        const UINT format = DT_NOPREFIX | (control.wordWrap ? DT_WORDBREAK : DT_SINGLELINE);
        const SIZE needed = textSize(dc, control.caption, format, width);
        return needed.cx <= width && needed.cy <= height;
    }
    case ControlKind::PushButton: {
        const SIZE needed = textSize(dc, control.caption, DT_SINGLELINE);
        return needed.cx + horizontal <= width && needed.cy + vertical <= height;
    }
    case ControlKind::GroupFrame: {
        const SIZE needed = textSize(dc, control.caption, DT_SINGLELINE | DT_NOPREFIX);
        return needed.cx + horizontal <= width;
    }
    case ControlKind::TextBox: {
        const SIZE needed = textSize(dc, u"Xg", DT_SINGLELINE);
        return needed.cy + vertical <= height;
    }
    }
    return true;
}

} // namespace

form::TwipsRect inClientArea(const form::Control& control) {
    form::TwipsRect place = control.twips;
    if (control.parent) {
        const form::TwipsRect parent = form::control(*control.parent).twips;
        place.left += parent.left;
        place.top += parent.top;
    }
    return place;
}

// The grid's own 15 twips a pixel, at the screen's DPI.
RECT toPixels(const form::TwipsRect& twips, int dpi, double scale) {
    const form::PixelRect pixels = form::toPixels(twips, scale * dpi / 96.0);
    return {pixels.left, pixels.top, pixels.left + pixels.width, pixels.top + pixels.height};
}

double fittingScale(HDC dc, int dpi) {
    return form::fittingScale([&](double scale) {
        for (const form::Control& control : form::Form1Controls) {
            if (!fits(dc, dpi, control, toPixels(control.twips, dpi, scale))) {
                return false;
            }
        }
        return true;
    });
}

} // namespace win32_form
