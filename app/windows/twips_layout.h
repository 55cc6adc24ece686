// SPDX-License-Identifier: MIT
#pragma once

#include "form/form1_table.h"

#include <windows.h>

// The twips grid on the screen: MulDiv(twips, dpi, 1440), 15 twips a pixel at
// 96 dpi, times one factor for the whole window when a font needs more room
// than the grid gives any control's text.
namespace win32_form {

// The control's rectangle from the client area's top-left corner: the window
// draws a frame's controls as its own.
form::TwipsRect inClientArea(const form::Control& control);

RECT toPixels(const form::TwipsRect& twips, int dpi, double scale);

// Smallest factor, 1 or more, at which every control of the table shows its
// whole text in the font selected into dc, at dpi.
double fittingScale(HDC dc, int dpi);

} // namespace win32_form
